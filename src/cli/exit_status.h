#pragma once

namespace wl::cli {

// What wrenlog-convert tells its caller. Scripts that migrate many installations branch on
// these, so the numbers never change meaning.
enum class ExitStatus : int {
  kConverted = 0,              // every statement of the run succeeded (or --help, --version)
  kConvertedWithFailures = 1,  // the run finished; some statements failed and were skipped
  kUsage = 2,                  // the command line could not be understood
  kLegacyNotOpened = 3,        // the old files are missing or could not be opened
  kOutputNotOpened = 4,        // the output database could not be opened or created
  kInterrupted = 130,          // Ctrl-C: stopped after the current row, rows so far kept
};

constexpr int ToInt(ExitStatus s) {
  return static_cast<int>(s);
}

}  // namespace wl::cli
