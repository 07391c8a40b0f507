#include "legacy/legacy_file_set.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>
#include <vector>

#include "legacy/status_report.h"
#include "util/bytes.h"
#include "util/table.h"

namespace wl::legacy {
namespace {

// Each name ends with one blank: the blank ends the path for the record manager.
constexpr util::PerTable<std::string_view> kFileNameTexts = {
    {"/WL01.TBL ", "/WL02.TBL ", "/WL03.TBL ", "/WL04.TBL "}};

}  // namespace

std::int16_t LegacyFileSet::OpenFile(util::Table file, std::int16_t mode) {
  const std::int16_t status =
      gateway_.Open(file, NormalizeDir(sourceDir) + std::string(kFileNameTexts[file]), mode);
  if (status != kStatusOk) {
    const auto fileNumber = static_cast<std::int16_t>(util::TableIndex(file) + 1);
    ReportDbStatus(reports_, status, fileNumber, kOpOpen, gateway_.openKeyBuffer().View());
  }
  return status;
}

bool LegacyFileSet::OpenLegacyFiles() {
  for (const util::Table file : util::kTables) {
    if (OpenFile(file, kOpenNormal) != kStatusOk) return false;
  }
  return true;
}

std::int32_t LegacyFileSet::GetRecordCount(std::int16_t index) {
  statKeyBuffer.Fill(' ');
  const std::int16_t status =
      gateway_.Stat(index, std::as_writable_bytes(std::span(StatBlock)), statKeyBuffer);
  if (status != kStatusOk) {
    ReportDbStatus(reports_, status, index, kOpStat, gateway_.openKeyBuffer().View());
    return 0;
  }
  const std::uint32_t count = util::ReadU32(StatBlock.data() + 6);
  if (count > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
    // Not a count any file holds: the file's header is damaged. A negative count would only
    // hide that.
    gateway_.SetLastStatus(kStatusIoError);
    ReportDbStatus(reports_, kStatusIoError, index, kOpStat, gateway_.openKeyBuffer().View());
    return 0;
  }
  return static_cast<std::int32_t>(count);
}

FileReach LegacyFileSet::WalkFile(std::int16_t index, std::int32_t recordCount) {
  FileReach reach;
  reach.fileIndex = index;
  reach.recordCount = recordCount;
  if (index < 0 || index >= kFileCount) {
    reach.endStatus = kStatusCallNotMade;
    return reach;
  }
  const auto file = static_cast<util::Table>(index);
  const Gateway::WalkEnd end = gateway_.WalkWhole(file);
  // The conversion takes what this walk kept, or reads the file again if nothing could be kept:
  // either way the file's pages are not needed until then, and the other files' walks are.
  if (gateway_.KeepsWalksOf(file)) gateway_.LetGoOfPages(file);
  reach.reached = end.reached;
  reach.endOperation = end.operation;
  reach.endStatus = end.status;
  return reach;
}

std::optional<FileSalvage> LegacyFileSet::SalvageFile(const FileReach& damaged) {
  const int index = damaged.fileIndex;
  if (index < 0 || index >= kFileCount) return std::nullopt;
  const auto file = static_cast<util::Table>(index);
  if (OpenFile(file, kOpenSalvage) != kStatusOk) return std::nullopt;
  FileSalvage salvage;
  const FileReach walked = WalkFile(static_cast<std::int16_t>(index), damaged.recordCount);
  salvage.reach = SalvagedReach(damaged, walked);
  if (const auto counts = gateway_.SalvageCountsOf(file)) {
    salvage.counts = *counts;
  } else {
    salvage.counts.claimedRecords = static_cast<std::uint32_t>(std::max(damaged.recordCount, 0));
    salvage.counts.salvagedRecords = static_cast<std::uint64_t>(walked.reached);
  }
  return salvage;
}

void LegacyFileSet::StopRecordManager() {
  if (gateway_.Stop() != kStatusOk) {
    reports_.OnCloseFailed();
  }
}

}  // namespace wl::legacy
