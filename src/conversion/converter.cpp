#include "conversion/converter.h"

#include <algorithm>
#include <cstdint>

#include "conversion/duplicate_check.h"
#include "conversion/record_account.h"
#include "conversion/row_writers.h"
#include "conversion/summary.h"
#include "conversion/trap.h"

namespace wl::conversion {
namespace {

// Clears the running mark however the run ends.
class RunningMark {
 public:
  explicit RunningMark(bool& running) : running_(running) { running_ = true; }
  ~RunningMark() { running_ = false; }
  RunningMark(const RunningMark&) = delete;
  RunningMark& operator=(const RunningMark&) = delete;

 private:
  bool& running_;
};

// Adds `amount` to a counter that stays at its largest value instead of wrapping.
void AddCount(std::int32_t& counter, std::int64_t amount) {
  const std::int64_t sum = std::int64_t{counter} + amount;
  counter = static_cast<std::int32_t>(std::min<std::int64_t>(sum, INT32_MAX));
}

}  // namespace

Converter::Converter(legacy::Gateway& gateway, output::OutputConnection& output, host::Host& host)
    : gateway_(gateway),
      output_(output),
      host_(host),
      codePage_(host::CodePage::Windows1252()),
      openOutput_(&output::OpenOutputDatabase) {}

Converter::Result Converter::Run(RunEvents& events) {
  Result result;
  // The run shares the gateway's buffers and position blocks: a click on Convert while the
  // front end handles one of its events must not start a second walk over them.
  if (running_) {
    result.outcome = Outcome::kAlreadyRunning;
    return result;
  }
  RunningMark mark(running_);
  ConversionRun& run = result.run;
  Trap trap(run, gateway_, codePage_, observer_);

  events.RunStarting();
  if (!openOutput_(output_, host_)) {
    result.outcome = Outcome::kOutputNotOpened;
    return result;
  }

  // A damage the Test found is the run's from the start; the records it keeps from being read
  // are counted once the walk has ended (see RecordAccount), however often the walk meets it.
  RecordAccount account;
  for (int file = 0; file < legacy::kFileCount; ++file) {
    const legacy::FileReach& known = knownDamage_[static_cast<std::size_t>(file)];
    // Sized for the records the file claims, but no more than reading it found room for: a
    // damaged header may claim two billion.
    if (findingsKnown_) {
      const std::int64_t claimed = std::max<std::int32_t>(known.recordCount, 0);
      account.Expect(static_cast<Table>(file),
                     static_cast<std::size_t>(std::min(claimed, 2 * known.reached + 1024)));
    }
    if (known.Damaged()) run.damage[static_cast<std::size_t>(file)] = known;
  }

  gateway_.ResetKeyNumber();
  DuplicateCheck duplicates;
  duplicates.Open(output_);
  RowWriters writers(
      gateway_, output_, host_, codePage_, run, trap, events,
      [this] { return stopCheck_ && stopCheck_(); }, knownDamage_);
  if (resume_) {
    // Marked before the first row, so that no row of this run is taken for an earlier one's.
    // Without the marks every row is treated as in a first run, and the failure is counted.
    if (const dao::Status marked = duplicates.Mark(); !marked.ok())
      trap.Count(std::nullopt, "Resume", std::nullopt, marked);
  }
  writers.SetDuplicateCheck(&duplicates);
  writers.SetSuppliedValueObserver(suppliedObserver_);
  writers.SetRecordAccount(&account);
  const bool walked = walk_(gateway_, run, writers);

  // Rows stored so far must be durable whatever comes next; a failed commit is a failure of
  // the run, not a success to report. One that lost rows counts each of them; one that lost
  // none (a checkpoint) counts once. After a loss nothing can be written, so nothing is tried.
  if (run.writeFailure.ok()) {
    const dao::Status flushed = output::FlushOutput(output_);
    if (!flushed.ok() && !writers.NoteWriteFailure())
      trap.Count(std::nullopt, "Flush", std::nullopt, flushed);
  }
  writers.ReportCommitted();

  // Every old record's outcome; those the damage kept back count as errors of the run.
  account.Close({gateway_, codePage_, findingsKnown_ ? &knownDamage_ : nullptr, !walked, observer_},
                run);
  for (const TableRun& table : run.tables)
    AddCount(run.errorCount, table.account.notReached);

  if (!walked && run.writeFailure.ok()) {
    result.outcome = Outcome::kStopped;
    return result;
  }
  run.summaryText = SummaryText(run.errorCount);
  result.outcome = run.writeFailure.ok() ? Outcome::kConverted : Outcome::kWriteFailed;
  return result;
}

}  // namespace wl::conversion
