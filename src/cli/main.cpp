// wrenlog-convert: the conversion of the old Wrenlog files from a terminal.
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <string_view>

#include "cli/convert_command.h"

namespace {

std::atomic<bool> gInterrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

extern "C" void OnInterrupt(int) {
  gInterrupted.store(true);
}

}  // namespace

int main(int argc, char** argv) {
  // The first Ctrl-C asks the conversion to stop after its current row and still print the
  // report; the handler resets itself, so a second Ctrl-C ends the program at once.
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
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
  return wl::cli::RunConvertCommand(argc, argv, io);
}
