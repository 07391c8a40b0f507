#include "cli/stop_signals.h"

#include <signal.h>

namespace wl::cli {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Set once by InstallStopSignals, before any handler can run.
std::atomic<bool>* gStop = nullptr;
std::atomic<int>* gSignal = nullptr;

static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

extern "C" void OnStopSignal(int number) {
  // The first signal is the one the run answers for; sigaction is safe in a handler.
  int none = 0;
  gSignal->compare_exchange_strong(none, number);
  gStop->store(true);
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  for (const int other : kStopSignals)
    sigaction(other, &byDefault, nullptr);
}

}  // namespace

void InstallStopSignals(std::atomic<bool>& stop, std::atomic<int>& signal) {
  gStop = &stop;
  gSignal = &signal;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // While one handler runs the others wait: the first signal alone is kept.
  for (const int number : kStopSignals)
    sigaddset(&action.sa_mask, number);
  for (const int number : kStopSignals) {
    // A signal ignored from the start stays ignored: a run under nohup goes on when the
    // session closes, as its user asked.
    struct sigaction before {};
    if (sigaction(number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(number, &action, nullptr);
  }
}

ExitStatus StopStatus(int signal) {
  switch (signal) {
    case SIGTERM:
      return ExitStatus::kTerminated;
    case SIGHUP:
      return ExitStatus::kHungUp;
    default:
      return ExitStatus::kInterrupted;
  }
}

std::string StopCause(int signal) {
  switch (signal) {
    case SIGTERM:
      return "stopped by SIGTERM";
    case SIGHUP:
      return "stopped by SIGHUP";
    default:
      return "interrupted";
  }
}

}  // namespace wl::cli
