#include "conversion/converter.h"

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

}  // namespace

Converter::Converter(legacy::Gateway& gateway, output::OutputConnection& output, host::Host& host)
    : gateway_(gateway),
      output_(output),
      host_(host),
      codePage_(host::CodePage::Windows1252()),
      openOutput_(&output::OpenOutputDatabase) {}

bool Converter::StopRequested() const {
  return stop_.load(std::memory_order_relaxed) || (stopCheck_ && stopCheck_());
}

Converter::Result Converter::RunConversion() {
  Result result;
  // The run shares the gateway's buffers and position blocks: a click on Convert during one of
  // its yields must not start a second walk over them.
  if (running_) {
    result.outcome = Outcome::kAlreadyRunning;
    return result;
  }
  RunningMark mark(running_);
  stop_.store(false, std::memory_order_relaxed);
  ConversionRun& run = result.run;
  Trap trap(run, gateway_, codePage_, observer_);

  host_.SetPointer(host::Pointer::Hourglass);
  host_.Yield();
  if (!openOutput_(output_, host_)) {
    host_.ShowMessage("Unable to open output database.", "Critical Error", host::Icon::Question);
    host_.SetPointer(host::Pointer::Default);
    result.outcome = Outcome::kOutputNotOpened;
    return result;
  }

  gateway_.keyNumber = 0;
  RowWriters writers(gateway_, output_, host_, codePage_, run, trap, progress_,
                     [this] { return StopRequested(); });
  const bool walked = walk_(gateway_, run, writers);

  // Rows stored so far must be durable whatever comes next; a failed commit is a failure of
  // the run, not a success to report.
  trap.Attempt(std::nullopt, "Flush", std::nullopt, [&] { return output::FlushOutput(output_); });

  if (!walked) {
    host_.SetPointer(host::Pointer::Default);
    result.outcome = Outcome::kStopped;
    return result;
  }
  host_.SetPointer(host::Pointer::Default);
  run.summaryText = SummaryText(run.errorCount);
  host_.ShowMessage(run.summaryText, "Information", host::Icon::Information);
  host_.SetPointer(host::Pointer::Default);
  result.outcome = Outcome::kConverted;
  return result;
}

}  // namespace wl::conversion
