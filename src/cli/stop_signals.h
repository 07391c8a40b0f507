#pragma once

#include <sys/types.h>

#include <atomic>
#include <string>

#include "cli/exit_status.h"

namespace wl::cli {

// The signals that ask a run to stop after its current row, with its outputs written: Ctrl-C
// (SIGINT), a service stop or kill (SIGTERM), a closed terminal or SSH session (SIGHUP).
// Installs their handler for the whole process: the first of them sets `stop` and keeps its
// number in `signal`; a second (of any of the three) ends the program at once, unless it is a
// batch passing on a stop the process already has. A signal the process was started with
// ignored (nohup) stays ignored.
void InstallStopSignals(std::atomic<bool>& stop, std::atomic<int>& signal);

// Sends `signal` to an installation of a batch as a stop passed on: one the installation also
// got from elsewhere (a service stop signals every process at once) then counts once.
bool PassStopSignal(pid_t pid, int signal);

// The exit status of a run stopped by `signal` (0 or an unknown signal: Ctrl-C's, as a stop a
// test asks for).
ExitStatus StopStatus(int signal);

// How the stop is told at the head of a message: "interrupted" for Ctrl-C, "stopped by
// SIGTERM", "stopped by SIGHUP".
std::string StopCause(int signal);

}  // namespace wl::cli
