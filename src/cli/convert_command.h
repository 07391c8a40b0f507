#pragma once

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>

namespace wl::cli {

// Where wrenlog-convert writes, and what it knows of its terminal.
struct CommandIo {
  std::FILE* out = stdout;
  std::FILE* err = stderr;
  bool errIsTerminal = false;  // the progress line is drawn only on a terminal
  // Set (by a Ctrl-C handler, or a test) to stop the conversion after the current row.
  std::atomic<bool>* interrupt = nullptr;
  // The signal that set `interrupt` (see stop_signals.h); null or 0: Ctrl-C.
  const std::atomic<int>* stopSignal = nullptr;
  // Also asked after every row; true stops the run as an interrupt does (tests stop a run at
  // a row of their choosing).
  std::function<bool()> stopCheck;
  // With --out-dir: the program each installation runs in (a process of its own); empty:
  // this very program.
  std::string program;
};

// Runs wrenlog-convert with the given arguments (argv[0] is the program's name) and answers its
// exit status (see ExitStatus). The test step, the conversion and every message are the same
// code the window runs, through a terminal host.
int RunConvertCommand(int argc, const char* const* argv, const CommandIo& io);

}  // namespace wl::cli
