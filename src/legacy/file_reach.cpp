#include "legacy/file_reach.h"

#include <fmt/format.h>

#include <array>

#include "legacy/status_report.h"

namespace wl::legacy {

std::string_view LegacyFileName(int fileIndex) {
  constexpr std::array<std::string_view, kFileCount> kNames = {"WL01.TBL", "WL02.TBL", "WL03.TBL",
                                                               "WL04.TBL"};
  if (fileIndex < 0 || fileIndex >= kFileCount) return {};
  return kNames[static_cast<std::size_t>(fileIndex)];
}

std::string DamageMessage(const FileReach& reach) {
  // The numbers as the status report writes them: a blank where a minus sign would stand.
  std::string message =
      fmt::format("DBRC: {: d} during OPCODE: {: d} on FILE NO: {: d}\rFILE: {}", reach.endStatus,
                  reach.endOperation, reach.fileIndex + 1, LegacyFileName(reach.fileIndex));
  if (reach.counted) {
    message += fmt::format("\rRECORDS: {: d}  REACHED: {: d}  NOT REACHED: {: d}",
                           reach.recordCount, reach.reached, reach.NotReached());
  }
  message += "\r\rEXPLANATION: ";
  message += StatusExplanation(reach.endStatus);
  message += "\r\r";
  if (reach.counted) {
    // The conversion seeks each vehicle's records by key and may get past the damage for
    // some: the count is of records the walk in key order could not reach, each counted as
    // an error, not a promise that every one of them is lost.
    message += fmt::format(
        "The file is damaged: reading it in key order stopped before {} of its records. "
        "Records that cannot be read will not be converted; these {} are counted as errors.",
        reach.NotReached(), reach.NotReached());
  } else {
    message +=
        "The file is damaged: the records after the damage could not be read and were "
        "not converted.";
  }
  return message;
}

}  // namespace wl::legacy
