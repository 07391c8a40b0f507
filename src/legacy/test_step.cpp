#include "legacy/test_step.h"

#include <algorithm>

namespace wl::legacy {

bool TestFindings::Sound() const {
  return std::none_of(reach.begin(), reach.end(),
                      [](const FileReach& file) { return file.Damaged(); });
}

std::optional<TestFindings> TestOldFiles(
    LegacyFileSet& files, const std::function<void(util::Table, std::int32_t)>& counted) {
  if (!files.OpenLegacyFiles()) return std::nullopt;
  TestFindings findings;
  for (const util::Table table : util::kTables) {
    findings.recordCounts[table] = files.GetRecordCount(static_cast<std::int16_t>(table));
    if (counted) counted(table, findings.recordCounts[table]);
  }
  // A file can open and count its records and still be damaged where its records are: only
  // reading them all in key order, as the conversion does, tells. The files whose walks are
  // kept for the conversion go first, while the record manager's memory is free, so that a
  // file scattered in key order is read once; they give their pages back when done, and the
  // other files keep theirs for the conversion's searches.
  const auto walk = [&](bool kept) {
    for (const util::Table table : util::kTables) {
      if (files.KeepsWalksOf(table) != kept) continue;
      findings.reach[util::TableIndex(table)] =
          files.WalkFile(static_cast<std::int16_t>(table), findings.recordCounts[table]);
    }
  };
  walk(true);
  walk(false);
  return findings;
}

}  // namespace wl::legacy
