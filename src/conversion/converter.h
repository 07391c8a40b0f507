#pragma once

#include <functional>

#include "conversion/conversion_run.h"
#include "conversion/earlier_conversion.h"
#include "conversion/fast_walk.h"
#include "conversion/observers.h"
#include "conversion/supplied_values.h"
#include "conversion/walk.h"
#include "legacy/gateway.h"
#include "output/output_connection.h"
#include "platform/host/codepage.h"
#include "platform/host/host.h"

namespace wl::conversion {

// Step 3 of the workflow: converts the open old files into the output database. One
// Converter lives as long as the window or the command line that drives it; each Run is one
// run with its own ConversionRun (the window's RunConversion presents it). The host gives
// today's date and the program's folder only: the run shows nothing through it.
//
// REQUIRES: gateway, output and host outlive the converter; the four old files are open.
// Not thread-safe.
class Converter {
 public:
  enum class Outcome {
    kConverted,        // the walk ended; the run's summary text is composed
    kOutputNotOpened,  // the output database did not open; nothing was read
    kStopped,          // the stop check said so; the run ended after the current row, no summary
    kAlreadyRunning,   // called again from an event of a running conversion; nothing happened
    kWriteFailed,      // the database could not be written any more: the run stopped there,
                       // the lost rows were counted; writeFailure and the summary say so
  };

  struct Result {
    Outcome outcome = Outcome::kConverted;
    ConversionRun run;
  };

  Converter(legacy::Gateway& gateway, output::OutputConnection& output, host::Host& host);

  // Texts of the old files are read in this code page (Windows-1252 until set).
  void SetCodePage(host::CodePage codePage) { codePage_ = std::move(codePage); }
  const host::CodePage& CodePage() const { return codePage_; }
  void SetFailureObserver(FailureObserver* observer) { observer_ = observer; }
  // Told of every value the rules supply to a stored row; none until set.
  void SetSuppliedValueObserver(SuppliedValueObserver* observer) { suppliedObserver_ = observer; }
  // The Test's findings on the old files: Stat's counts, which the run's account of the old
  // records starts from, and their damage. Every later run adds the records a damaged file
  // kept from being read to its error count once, and shows the damage again before its
  // summary. Cleared by a set of sound findings.
  void SetKnownDamage(const legacy::FileSetReach& findings) {
    knownDamage_ = findings;
    findingsKnown_ = true;
  }
  // How the old files are walked; FastWalk until set (LiteralWalk is the reference).
  void SetWalk(Walk walk) { walk_ = walk; }
  // Asked after every row (after its event); true ends the run after that row, without its
  // summary.
  void SetStopCheck(std::function<bool()> check) { stopCheck_ = std::move(check); }
  // Whether the database at `path` already holds a conversion of the open old files (see
  // FindEarlierConversion), read in this converter's code page.
  util::Result<std::optional<EarlierConversion>> FindEarlierConversionIn(const std::string& path) {
    return FindEarlierConversion(gateway_, codePage_, path);
  }
  // Finish an earlier run into the same database: rows it stored are found, not refused
  // (see DuplicateCheck::Mark). Off until set.
  void SetResume(bool resume) { resume_ = resume; }
  // How the output database is opened; OpenOutputDatabase (Wrenlog.DB in the host's program
  // directory) until set.
  void SetOutputOpener(std::function<bool(output::OutputConnection&, host::Host&)> opener) {
    openOutput_ = std::move(opener);
  }

  // Runs one conversion: tells `events` it starts, opens the output database, walks the old
  // files writing one row per record reached (telling `events` of each), and answers what
  // happened: the counts, the account of the old records, the damage met, the write failure
  // and the summary's text. Shows nothing itself; the front end presents the result.
  // A second call from an event of a running conversion does nothing and answers
  // kAlreadyRunning.
  Result Run(RunEvents& events);

 private:
  legacy::Gateway& gateway_;
  output::OutputConnection& output_;
  host::Host& host_;
  host::CodePage codePage_;
  FailureObserver* observer_ = nullptr;
  SuppliedValueObserver* suppliedObserver_ = nullptr;
  legacy::FileSetReach knownDamage_{};
  bool findingsKnown_ = false;  // knownDamage_ holds the Test's findings, Stat's counts with them
  Walk walk_ = &FastWalk;
  std::function<bool()> stopCheck_;
  std::function<bool(output::OutputConnection&, host::Host&)> openOutput_;
  bool running_ = false;
  bool resume_ = false;
};

}  // namespace wl::conversion
