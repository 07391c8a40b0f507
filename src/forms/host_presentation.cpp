/*
 * Turns a conversion's events and results into the window's host calls: pointer changes, yields
 * and message boxes. The report and salvage classes answer callbacks from the old-file code.
 * HostSalvageEvents gathers each salvage result into one text, which ShowOutcome shows after all
 * the questions. The free functions build question texts and count unstored records. RunConversion
 * gives HostRunEvents to the converter, then hands the result to ShowRunEnd.
 */
#include "forms/host_presentation.h"

#include <fmt/format.h>

#include "conversion/summary.h"
#include "legacy/file_reach.h"
#include "legacy/file_salvage.h"

namespace wl::forms {

void HostFileSetReports::OnDbStatus(std::string_view message) {
  // The pending events run before the pointer is reset, so the box appears with the arrow rather
  // than the hourglass.
  host_.Yield();
  host_.SetPointer(host::Pointer::kDefault);
  host_.ShowMessage(message, "Database Information", host::Icon::kInformation);
}

void HostFileSetReports::OnCloseFailed() {
  host_.ShowMessage("Unable to close database.", "Critical Error", host::Icon::kCritical);
}

legacy::SalvageChoice HostSalvageEvents::AskSalvage(const legacy::FileReach& damaged) {
  switch (host_.AskYesNoCancel(legacy::SalvageQuestion(damaged), legacy::kDamageTitle,
                               host::Icon::kQuestion)) {
    case host::Answer::kYes:
      return legacy::SalvageChoice::kSalvage;
    case host::Answer::kNo:
      return legacy::SalvageChoice::kSkip;
    case host::Answer::kCancel:
      // Cancel, and any answer not listed above, falls through to the stop, which Stopped then
      // reports.
      break;
  }
  stopped_ = true;
  return legacy::SalvageChoice::kStop;
}

void HostSalvageEvents::SalvageEnded(const legacy::FileReach& damaged,
                                     const std::optional<legacy::FileSalvage>& salvage) {
  host_.SetPointer(host::Pointer::kDefault);
  // Results are separated by a blank line, written as two carriage returns like the other texts
  // here.
  if (!outcome_.empty()) outcome_ += "\r\r";
  outcome_ +=
      salvage ? legacy::SalvageSummary(*salvage) : legacy::SalvageFailedLine(damaged.fileIndex);
}

void HostSalvageEvents::ShowOutcome() {
  if (outcome_.empty()) return;
  host_.ShowMessage(outcome_, legacy::kDamageTitle, host::Icon::kInformation);
  // Cleared so that a second call shows nothing until new results arrive.
  outcome_.clear();
}

std::string AlreadyConvertedQuestion(std::string_view database,
                                     const conversion::EarlierConversion& earlier) {
  using conversion::Table;
  return fmt::format(
      "{} already holds a conversion of these old files: the row of their first vehicle, "
      "'{}', is there, and the tables hold {} vehicle, {} maintenance, {} parts and {} images "
      "rows.\r\rFinish the earlier conversion?\r\rYes: convert what is missing; rows already "
      "there are counted as already there, not as errors.\rNo: convert everything again; each "
      "row already there is refused and counted as an error.\rCancel: convert nothing.",
      database, earlier.vehicleKey, earlier.rows[Table::kVehicle],
      earlier.rows[Table::kMaintenance], earlier.rows[Table::kParts], earlier.rows[Table::kImages]);
}

std::string ReviewQuestion(std::int64_t notStored, std::int64_t supplied) {
  return fmt::format(
      "Old records not stored: {}. Values supplied by the rules: {}.\r\rReview them now? The "
      "review lists each one with its key and its old fields, and saves each list as a CSV "
      "file.",
      notStored, supplied);
}

std::int64_t RecordsNotStored(const conversion::ConversionRun& run) {
  std::int64_t notStored = 0;
  // Example: a table with 10 old records and 8 stored adds 2, and one with 5 and 5 adds 0, so the
  // run counts 2.
  for (const conversion::TableRun& table : run.tables)
    notStored += table.oldRecords - table.account.stored;
  // A run that was not accounted reports none, whatever its tables hold.
  return run.accounted ? notStored : 0;
}

void ShowRunEnd(host::Host& host, const conversion::Converter::Result& result) {
  using Outcome = conversion::Converter::Outcome;
  const conversion::ConversionRun& run = result.run;
  switch (result.outcome) {
    case Outcome::kAlreadyRunning:
      // Another run is in progress, so nothing is shown and the pointer is left as that run set
      // it.
      return;
    case Outcome::kOutputNotOpened:
      // The question mark, not the stop sign, on purpose: this box has always looked so.
      host.ShowMessage("Unable to open output database.", "Critical Error", host::Icon::kQuestion);
      host.SetPointer(host::Pointer::kDefault);
      return;
    case Outcome::kStopped:
      host.SetPointer(host::Pointer::kDefault);
      return;
    case Outcome::kConverted:
    case Outcome::kWriteFailed:
      break;
  }
  host.SetPointer(host::Pointer::kDefault);
  for (const legacy::FileReach& damage : run.damage) {
    if (!damage.Damaged()) continue;
    // The file's index doubles as its table, whose account gives the records the damage kept back.
    const conversion::TableRun& table = run.At(static_cast<conversion::Table>(damage.fileIndex));
    host.ShowMessage(legacy::DamageMessage(damage, table.account.notReached), legacy::kDamageTitle,
                     host::Icon::kExclamation);
  }
  if (!run.writeFailure.ok()) {
    host.ShowMessage(conversion::WriteFailureMessage(run), conversion::kWriteFailureTitle,
                     host::Icon::kCritical);
  }
  host.ShowMessage(run.summaryText, "Information", host::Icon::kInformation);
  host.SetPointer(host::Pointer::kDefault);  // a second reset, on purpose: the run always ended so
}

conversion::Converter::Result RunConversion(conversion::Converter& converter, host::Host& host,
                                            CounterDisplay* counters) {
  HostRunEvents events(host, counters);
  // The events object lives only for this run; a null counters display only skips the counter
  // updates, and the yields still happen.
  conversion::Converter::Result result = converter.Run(events);
  ShowRunEnd(host, result);
  return result;
}

}  // namespace wl::forms
