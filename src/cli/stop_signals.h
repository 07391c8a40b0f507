#pragma once

#include <atomic>
#include <string>

#include "cli/exit_status.h"

namespace wl::cli {

// The signals that ask a run to stop after its current row, with its outputs written: Ctrl-C
// (SIGINT), a service stop or kill (SIGTERM), a closed terminal or SSH session (SIGHUP).
// Installs their handler for the whole process: the first of them sets `stop` and keeps its
// number in `signal`, and puts every one of them back to its default action, so that a second
// (of any of the three) ends the program at once. A signal the process was started with
// ignored (nohup) stays ignored.
void InstallStopSignals(std::atomic<bool>& stop, std::atomic<int>& signal);

// The exit status of a run stopped by `signal` (0 or an unknown signal: Ctrl-C's, as a stop a
// test asks for).
ExitStatus StopStatus(int signal);

// How the stop is told at the head of a message: "interrupted" for Ctrl-C, "stopped by
// SIGTERM", "stopped by SIGHUP".
std::string StopCause(int signal);

}  // namespace wl::cli
