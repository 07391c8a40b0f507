#pragma once

#include <iterator>

namespace wl::cli {

// What wrenlog-convert tells its caller. Scripts that migrate many installations branch on
// these, so the numbers never change meaning.
enum class ExitStatus : int {
  kConverted = 0,              // every statement of the run succeeded (or --help, --version)
  kConvertedWithFailures = 1,  // the run finished; some statements failed or records were not
                               // reached, and were skipped
  kUsage = 2,                  // the command line could not be understood
  kLegacyNotOpened = 3,        // the old files are missing or could not be opened
  kOutputNotOpened = 4,        // the output database could not be opened or created
  kOutputNotWritten = 5,       // an output (database, report or rejects file) could not be
                               // written; everything reported stored is kept
  kHungUp = 129,               // SIGHUP (the terminal or SSH session closed): stopped as
                               // after Ctrl-C
  kInterrupted = 130,          // Ctrl-C: stopped after the current row, rows so far kept
  kTerminated = 143,           // SIGTERM (a service stop, kill): stopped as after Ctrl-C
};

constexpr int ToInt(ExitStatus s) {
  return static_cast<int>(s);
}

// When a run has several things to say, the one that most needs the caller's attention:
// a stop asked for (Ctrl-C before SIGTERM before SIGHUP: the nearer the user, the more it
// says), then an output not written, then the output or the old files not opened, then
// failed statements.
constexpr ExitStatus MoreSevere(ExitStatus a, ExitStatus b) {
  constexpr ExitStatus kLeastToMostSevere[] = {
      ExitStatus::kConverted,       ExitStatus::kConvertedWithFailures,
      ExitStatus::kUsage,           ExitStatus::kLegacyNotOpened,
      ExitStatus::kOutputNotOpened, ExitStatus::kOutputNotWritten,
      ExitStatus::kHungUp,          ExitStatus::kTerminated,
      ExitStatus::kInterrupted};
  auto rank = [&](ExitStatus s) {
    int r = 0;
    while (r + 1 < static_cast<int>(std::size(kLeastToMostSevere)) && kLeastToMostSevere[r] != s)
      ++r;
    return r;
  };
  return rank(a) >= rank(b) ? a : b;
}

}  // namespace wl::cli
