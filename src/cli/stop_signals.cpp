#include "cli/stop_signals.h"

#include <signal.h>

namespace wl::cli {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
// Carried by a stop a batch passes on to its installations (see PassStopSignal).
constexpr int kPassedOn = 0x574c5354;

// Set once by InstallStopSignals, before any handler can run.
std::atomic<bool>* gStop = nullptr;
std::atomic<int>* gSignal = nullptr;

static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

extern "C" void OnStopSignal(int number, siginfo_t* info, void*) {
  const bool passedOn =
      info != nullptr && info->si_code == SI_QUEUE && info->si_value.sival_int == kPassedOn;
  if (gStop->load()) {
    // A batch passing on the stop its installation already has (a service stop signals every
    // process at once) is no second signal.
    if (passedOn) return;
    // The second: the default action, once this handler returns and the signal is let through.
    signal(number, SIG_DFL);
    raise(number);
    return;
  }
  // The first signal is the one the run answers for.
  gSignal->store(number);
  gStop->store(true);
}

}  // namespace

void InstallStopSignals(std::atomic<bool>& stop, std::atomic<int>& signal) {
  gStop = &stop;
  gSignal = &signal;
  struct sigaction action {};
  action.sa_sigaction = OnStopSignal;
  action.sa_flags = SA_SIGINFO;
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

bool PassStopSignal(pid_t pid, int signal) {
  sigval value{};
  value.sival_int = kPassedOn;
  return sigqueue(pid, signal, value) == 0;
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
