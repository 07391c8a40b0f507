#include "cli/salvage_step.h"

#include <fmt/format.h>

#include "cli/cli_host.h"

namespace wl::cli {

std::vector<SalvagedFile> SalvageDamagedFiles(legacy::LegacyFileSet& files,
                                              legacy::FileSetReach& reach, std::FILE* err) {
  std::vector<SalvagedFile> salvaged;
  for (legacy::FileReach& found : reach) {
    if (!found.Damaged()) continue;
    const auto salvage = files.SalvageFile(found);
    if (!salvage) {
      WriteError(err, fmt::format("{}: could not be opened for salvage; its damage stays as "
                                  "reported",
                                  legacy::LegacyFileName(found.fileIndex)));
      continue;
    }
    found = salvage->reach;
    WriteError(err, legacy::SalvageSummary(*salvage));
    const legacy::SalvageCounts& counts = salvage->counts;
    salvaged.push_back({std::string(legacy::LegacyFileName(found.fileIndex)), counts.claimedRecords,
                        counts.salvagedRecords, counts.damagedRecords, counts.damagedPages,
                        found.NotReached()});
  }
  return salvaged;
}

void SuggestSalvage(const legacy::FileSetReach& reach, std::FILE* err) {
  for (const legacy::FileReach& found : reach) {
    if (!found.Damaged()) continue;
    WriteError(err, fmt::format("{}: --salvage reads this file's records from its data pages "
                                "instead of its damaged index",
                                legacy::LegacyFileName(found.fileIndex)));
  }
}

}  // namespace wl::cli
