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

std::string DamageMessage(const FileReach& reach, std::optional<std::int64_t> notReached) {
  // The numbers as the status report writes them: a blank where a minus sign would stand.
  std::string message =
      fmt::format("DBRC: {: d} during OPCODE: {: d} on FILE NO: {: d}\rFILE: {}", reach.endStatus,
                  reach.endOperation, reach.fileIndex + 1, LegacyFileName(reach.fileIndex));
  if (notReached) {
    message += reach.counted ? fmt::format("\rRECORDS: {: d}  NOT REACHED: {: d}",
                                           reach.recordCount, *notReached)
                             : fmt::format("\rNOT REACHED: {: d}", *notReached);
  } else if (reach.counted) {
    message +=
        fmt::format("\rRECORDS: {: d}  READ IN KEY ORDER: {: d}", reach.recordCount, reach.reached);
  }
  message += "\r\rEXPLANATION: ";
  message += StatusExplanation(reach.endStatus);
  message += "\r\r";
  if (notReached && *notReached > 0) {
    message += fmt::format(
        "The file is damaged: {} of its records could not be read and were not converted; "
        "the report counts them as not reached.",
        *notReached);
  } else if (notReached && reach.counted) {
    message += "The file is damaged, but every record it claims was read all the same.";
  } else if (reach.counted) {
    // The conversion seeks each vehicle's records by key and may get past the damage: how
    // many records are lost is only known once it has tried.
    message += fmt::format(
        "The file is damaged: reading it in key order stopped after {} of its {} records. The "
        "conversion reads what it can reach past the damage; the records it cannot read are "
        "not converted and are counted as not reached.",
        reach.reached, reach.recordCount);
  } else {
    message +=
        "The file is damaged: the records after the damage may not be readable; those that "
        "cannot be read are not converted.";
  }
  return message;
}

}  // namespace wl::legacy
