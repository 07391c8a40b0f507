/*
 * Builds the texts around switching a damaged old file to salvage, and decides how a walk made
 * after that switch counts. SalvageQuestion asks the user from the Test's damaged walk.
 * SalvagedReach joins that damaged walk with the walk made after the file is opened again for
 * salvage, giving the reach a FileSalvage keeps. SalvageSummary reports that FileSalvage, and
 * SalvageFailedLine stands in when the salvage open fails.
 */
#include "legacy/file_salvage.h"

#include <fmt/format.h>

namespace wl::legacy {

FileReach SalvagedReach(const FileReach& damaged, const FileReach& walked) {
  FileReach reach = walked;
  // Suppose the new walk ends on end of file after 80 records and Stat counted 100. It takes the
  // damaged walk's ending read, so Damaged() holds and NotReached() gives 20. A walk that is
  // itself damaged keeps its own ending.
  if (!walked.Damaged() && walked.reached < std::int64_t{walked.recordCount}) {
    reach.endOperation = damaged.endOperation;
    reach.endStatus = damaged.endStatus;
  }
  return reach;
}

std::string SalvageQuestion(const FileReach& damaged) {
  std::string question =
      fmt::format("{} is damaged: reading it in key order", LegacyFileName(damaged.fileIndex));
  // An uncounted walk carries no counts worth showing.
  if (damaged.counted) {
    question += fmt::format(" reached {} of its {} records.", damaged.reached, damaged.recordCount);
  } else {
    question += " stopped before its end.";
  }
  question +=
      "\r\rRecover the file's records from its data pages instead of its index? Records on "
      "pages that are damaged too cannot be recovered; they are counted as not reached.\r\r"
      "Yes recovers them; No converts what the index reaches; Cancel converts nothing.";
  return question;
}

std::string SalvageSummary(const FileSalvage& salvage) {
  const SalvageCounts& c = salvage.counts;
  std::string line = fmt::format(
      "{}: read from its data pages (salvage): the header claims {} records; {} salvaged, {} "
      "of them without their variable part; {} pages skipped as damaged",
      LegacyFileName(salvage.reach.fileIndex), c.claimedRecords, c.salvagedRecords,
      c.damagedRecords, c.damagedPages);
  // Here NotReached() is at least 1.
  if (salvage.reach.Damaged()) {
    line += fmt::format("; {} records could not be recovered and are counted as not reached",
                        salvage.reach.NotReached());
  }
  return line;
}

std::string SalvageFailedLine(int fileIndex) {
  return fmt::format("{}: could not be opened for salvage; its damage stays as reported",
                     LegacyFileName(fileIndex));
}

}  // namespace wl::legacy
