// wrenlog-convert: the conversion of the old Wrenlog files from a terminal.
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <string_view>

#include "cli/convert_command.h"
#include "cli/stop_signals.h"

namespace {

std::atomic<bool> gInterrupted{false};
std::atomic<int> gStopSignal{0};

}  // namespace

int main(int argc, char** argv) {
  // The first Ctrl-C, SIGTERM or SIGHUP asks the conversion to stop after its current row and
  // still write its outputs; a second ends the program at once.
  wl::cli::InstallStopSignals(gInterrupted, gStopSignal);
  // Past a file-size limit (ulimit -f) a write then fails with an error the run reports and
  // counts, instead of the signal ending the program with rows answered as stored.
  std::signal(SIGXFSZ, SIG_IGN);
  // Likewise a report or rejects pipe whose reader went away: the write fails and is reported,
  // and the run still ends with its report and the status that says so.
  std::signal(SIGPIPE, SIG_IGN);

  wl::cli::CommandIo io;
  // The progress line redraws itself with escape codes: only for a terminal that knows them.
  const char* term = std::getenv("TERM");
  io.errIsTerminal = isatty(STDERR_FILENO) == 1 && term != nullptr && *term != '\0' &&
                     std::string_view(term) != "dumb";
  io.interrupt = &gInterrupted;
  io.stopSignal = &gStopSignal;
  return wl::cli::RunConvertCommand(argc, argv, io);
}
