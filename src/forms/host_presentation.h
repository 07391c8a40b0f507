#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "conversion/converter.h"
#include "conversion/observers.h"
#include "forms/conversion_step.h"
#include "legacy/salvage_step.h"
#include "legacy/status_report.h"
#include "platform/host/host.h"

namespace wl::forms {

// The element of lblNumRecs that shows a table's counter: 4 to 7 below the four file counts.
constexpr int CounterElement(conversion::Table table) {
  return 4 + static_cast<int>(table);
}

// The window's side of a run's events: the hourglass and one yield to waiting window events
// as it starts; after every row its counter (when there is a display for it) and one yield,
// so that clicks and repaints are handled while the run holds the thread.
class HostRunEvents final : public conversion::RunEvents {
 public:
  HostRunEvents(host::Host& host, CounterDisplay* counters) : host_(host), counters_(counters) {}

  void RunStarting() override {
    host_.SetPointer(host::Pointer::kHourglass);
    host_.Yield();
  }
  void RowWritten(conversion::Table table, std::int32_t, std::string_view text) override {
    if (counters_ != nullptr) counters_->ShowCounter(CounterElement(table), text);
    host_.Yield();
  }

 private:
  host::Host& host_;
  CounterDisplay* counters_;
};

// The old files' failures as the window shows them: a "Database Information" report lets the
// waiting window events run, sets the pointer back to the default arrow, then shows its box
// with the information icon; a failed stop shows "Unable to close database." as a critical
// error.
class HostFileSetReports final : public legacy::FileSetReports {
 public:
  explicit HostFileSetReports(host::Host& host) : host_(host) {}

  void OnDbStatus(std::string_view message) override;
  void OnCloseFailed() override;

 private:
  host::Host& host_;
};

// The salvage step as the window runs it: a question per damaged file (Yes the default; Cancel,
// or Escape, asks nothing more and converts nothing: Stopped()), the hourglass while a file
// is read from its pages, and what the reading gave.
class HostSalvageEvents final : public legacy::SalvageEvents {
 public:
  explicit HostSalvageEvents(host::Host& host) : host_(host) {}

  legacy::SalvageChoice AskSalvage(const legacy::FileReach& damaged) override;
  void SalvageStarting(const legacy::FileReach&) override {
    host_.SetPointer(host::Pointer::kHourglass);
  }
  void SalvageEnded(const legacy::FileReach& damaged,
                    const std::optional<legacy::FileSalvage>& salvage) override;
  bool Stopped() const { return stopped_; }
  // One box, after the questions, on what each recovery gave: the records recovered and those
  // that could not be, file by file. Nothing when no file was read for recovery.
  void ShowOutcome();

 private:
  host::Host& host_;
  bool stopped_ = false;
  std::string outcome_;
};

// The question asked before converting into a database that already holds a conversion of
// the same old files: Yes finishes the earlier conversion, No converts everything again, Cancel
// converts nothing.
std::string AlreadyConvertedQuestion(std::string_view database,
                                     const conversion::EarlierConversion& earlier);
inline constexpr std::string_view kAlreadyConvertedTitle = "Wrenlog Database Converter";

// The question after the summary of a run that left old records not stored or had values
// supplied by the rules: Yes opens the review of them.
std::string ReviewQuestion(std::int64_t notStored, std::int64_t supplied);
inline constexpr std::string_view kReviewTitle = "Wrenlog Database Converter";
// The old records of a finished run that are not in the database, all tables together.
std::int64_t RecordsNotStored(const conversion::ConversionRun& run);

// The end of a run as the window shows it, through the host: a database that did not open
// gets "Unable to open output database." (while the hourglass is still on), a stopped run no
// box; a finished run the box on each damaged old file, the one on a database that could not
// be written, then the summary titled "Information". The pointer is the default arrow after.
void ShowRunEnd(host::Host& host, const conversion::Converter::Result& result);

// Step 3 of the workflow, the Convert button's handler: one run of the converter with the
// window's events, then its end shown. Answers the run's result.
conversion::Converter::Result RunConversion(conversion::Converter& converter, host::Host& host,
                                            CounterDisplay* counters = nullptr);

}  // namespace wl::forms
