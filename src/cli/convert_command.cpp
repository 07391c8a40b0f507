#include "cli/convert_command.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "cli/batch_command.h"
#include "cli/changes_log.h"
#include "cli/cli_host.h"
#include "cli/exit_status.h"
#include "cli/failure_texts.h"
#include "cli/options.h"
#include "cli/output_paths.h"
#include "cli/progress_line.h"
#include "cli/reject_log.h"
#include "cli/review_files.h"
#include "cli/run_report.h"
#include "cli/salvage_step.h"
#include "cli/stop_signals.h"
#include "cli/test_step.h"
#include "conversion/converter.h"
#include "conversion/earlier_conversion.h"
#include "conversion/fast_walk.h"
#include "conversion/summary.h"
#include "legacy/gateway.h"
#include "legacy/legacy_file_set.h"
#include "output/held_rows.h"
#include "output/new_database.h"
#include "output/output_connection.h"
#include "platform/host/codepage.h"
#include "platform/host/terminal_host.h"
#include "review/report_assembly.h"
#include "util/output_file.h"

namespace wl::cli {
namespace {

using Clock = std::chrono::steady_clock;

void Error(const CommandIo& io, std::string_view text) {
  WriteError(io.err, text);
}

class Command {
 public:
  // `standardOutput`: where a file named "-" goes (the caller's stdout, while the text meant
  // for it goes to `io.err`); null when none is named so.
  Command(const Options& options, const CommandIo& io, std::FILE* standardOutput)
      : o_(options), io_(io), standardOutput_(standardOutput) {}

  int Run() {
    const std::string database = DatabasePath();
    if (o_.sourceDir.empty()) {  // --new-db alone
      return ToInt(CreateDatabase() ? ExitStatus::kConverted : ExitStatus::kOutputNotOpened);
    }

    // Nothing is opened for writing before the files to write are known to be none of the
    // files the run must keep: the database, the old files, each other.
    const std::string databaseOption = !o_.newDatabasePath.empty() ? "--new-db"
                                       : !o_.databasePath.empty()  ? "--db"
                                                                   : "";
    const auto named = [](const std::string& path) {
      return path == kStandardOutput ? std::string() : path;
    };
    if (const auto clash = FindOutputClash({databaseOption, database, o_.sourceDir},
                                           {{"--report", named(o_.reportPath)},
                                            {"--rejects", named(o_.rejectsPath)},
                                            {"--changes", named(o_.changesPath)}})) {
      Error(io_, *clash);
      return ToInt(ExitStatus::kUsage);
    }
    // The files a run writes are prepared before anything is read, so that a path that cannot
    // be written is found while nothing has changed yet. A test alone has no rejects.
    std::string why;
    if (!o_.reportPath.empty()) {
      if (o_.reportPath == kStandardOutput) {
        reportFile_.OpenStream(standardOutput_);
      } else if (!reportFile_.Open(o_.reportPath, why)) {
        Error(io_, fmt::format("{}: cannot write the report: {}; nothing was converted",
                               o_.reportPath, why));
        return ToInt(ExitStatus::kUsage);
      }
    }
    if (!o_.testOnly && !o_.rejectsPath.empty()) {
      if (o_.rejectsPath == kStandardOutput) {
        rejects_.OpenStream(standardOutput_);
      } else if (!rejects_.Open(o_.rejectsPath, why) ||
                 (o_.resume && !rejects_.Carry(carriedRejects_, o_.rejectsPath, why))) {
        Error(io_, fmt::format("{}: cannot write the rejects: {}; nothing was converted",
                               o_.rejectsPath, why));
        return ToInt(ExitStatus::kUsage);
      }
    }
    if (!o_.testOnly && !o_.changesPath.empty()) {
      if (o_.changesPath == kStandardOutput) {
        changes_.OpenStream(standardOutput_);
      } else if (!changes_.Open(o_.changesPath, why) ||
                 (o_.resume && !changes_.Carry(carriedChanges_, o_.changesPath, why))) {
        Error(io_, fmt::format("{}: cannot write the changes: {}; nothing was converted",
                               o_.changesPath, why));
        return ToInt(ExitStatus::kUsage);
      }
    }

    report_.sourceDir = o_.sourceDir;
    report_.database = database;
    report_.encoding = o_.encoding;
    report_.testOnly = o_.testOnly;
    report_.salvage = o_.salvage;
    report_.resume = o_.resume;
    report_.dryRun = o_.dryRun;
    return Finish(TestAndConvert(database));
  }

 private:
  // Ends a run that got as far as its outputs: the rejects file is put in place when the
  // conversion started (a run stopped before leaves none), then the report, with the status
  // that covers both.
  int Finish(ExitStatus status) {
    std::string why;
    if (converted_) {
      if (!rejects_.Close(why)) {
        NoteFailure(fmt::format("{}: the rejects could not be written: {}; {}", o_.rejectsPath, why,
                                KeptText(converted_)));
        status = MoreSevere(status, ExitStatus::kOutputNotWritten);
      }
      if (changes_.IsOpen()) {
        if (!changes_.Close(why)) {
          NoteFailure(fmt::format("{}: the changes could not be written: {}; {}", o_.changesPath,
                                  why, KeptText(converted_)));
          status = MoreSevere(status, ExitStatus::kOutputNotWritten);
        }
      }
    } else {
      rejects_.Discard();
      changes_.Discard();
    }
    report_.exitStatus = ToInt(status);
    if (reportFile_.IsOpen()) {
      reportFile_.Write(FormatJsonReport(report_));
      if (!reportFile_.Commit(why)) {
        Error(io_, fmt::format("{}: the report could not be written: {}; {}", o_.reportPath, why,
                               KeptText(converted_)));
        status = MoreSevere(status, ExitStatus::kOutputNotWritten);
      }
    }
    return ToInt(status);
  }

  // The end of a run as the terminal tells it, from the run's data: the problems the window
  // shows in boxes on stderr, in the window's order; the summary, the result of the run, alone
  // on one line of stdout, exactly as the window words it.
  void ShowRunEnd(const conversion::Converter::Result& result, CliReports& reports) {
    using Outcome = conversion::Converter::Outcome;
    const conversion::ConversionRun& run = result.run;
    if (result.outcome == Outcome::kOutputNotOpened) {
      reports.Problem("Critical Error", "Unable to open output database.");
      return;
    }
    if (result.outcome != Outcome::kConverted && result.outcome != Outcome::kWriteFailed) return;
    for (const legacy::FileReach& damage : run.damage) {
      if (!damage.Damaged()) continue;
      const conversion::TableRun& table = run.At(static_cast<conversion::Table>(damage.fileIndex));
      reports.Problem(legacy::kDamageTitle,
                      legacy::DamageMessage(damage, table.account.notReached));
    }
    if (!run.writeFailure.ok())
      reports.Problem(conversion::kWriteFailureTitle, conversion::WriteFailureMessage(run));
    WriteText(io_.out, run.summaryText + '\n');
  }

  // Why converting into `database` would only repeat an earlier conversion of the same old
  // files, or none. A database that cannot be read is left to the conversion's own open, which
  // says why.
  static std::optional<std::string> EarlierConversionRefusal(legacy::Gateway& gateway,
                                                             const host::CodePage& codePage,
                                                             const std::string& database,
                                                             output::InspectFrom from) {
    const auto earlier = conversion::FindEarlierConversion(gateway, codePage, database, from);
    if (!earlier.ok() || !earlier->has_value()) return std::nullopt;
    const conversion::EarlierConversion& found = **earlier;
    using conversion::Table;
    return fmt::format(
        "{}: already holds a conversion of these old files (the row of their first vehicle, "
        "'{}', is there; the tables hold {} vehicle, {} maintenance, {} parts and {} images "
        "rows); nothing was converted and the database was not changed. To finish an "
        "interrupted conversion, run again with --resume; to convert everything again (each "
        "row already there is then refused and counted as an error), add --again",
        database, found.vehicleKey, found.rows[Table::kVehicle], found.rows[Table::kMaintenance],
        found.rows[Table::kParts], found.rows[Table::kImages]);
  }

  // Says why the run failed on stderr, and keeps the first reason for the report.
  void NoteFailure(const std::string& text) {
    Error(io_, text);
    if (report_.error.empty()) report_.error = text;
  }

  bool CreateDatabase() {
    const dao::Status created = output::CreateEmptyOutputDatabase(o_.newDatabasePath);
    if (created.ok()) {
      WriteText(io_.out, fmt::format("Created an empty database: {}\n", o_.newDatabasePath));
      return true;
    }
    if (created.number() == dao::kDatabaseExists) {
      NoteFailure(ExistsText(o_.newDatabasePath));
    } else if (NewDatabaseFolderIsThere()) {
      // A missing folder is named by the test, not in the database's words on network paths.
      NoteFailure(fmt::format("{}: cannot create the database ({}); no file was made",
                              o_.newDatabasePath, created.message()));
    }
    return false;
  }

  // Whether the folder --new-db names is there; when not, says so. A dry run makes no
  // database, but fails where the run would.
  bool NewDatabaseFolderIsThere() {
    const std::filesystem::path path(o_.newDatabasePath);
    const std::filesystem::path folder =
        path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec)) return true;
    NoteFailure(fmt::format(
        "{}: cannot create the database: the folder {} does not exist; create it first, or "
        "name a database in a folder that exists. No file was made",
        o_.newDatabasePath, folder.string()));
    return false;
  }

  std::string DatabasePath() const {
    if (!o_.newDatabasePath.empty()) return o_.newDatabasePath;
    if (!o_.databasePath.empty()) return o_.databasePath;
    return (std::filesystem::path(host::ExecutableDirectory()) / output::kOutputFileName).string();
  }

  ExitStatus TestAndConvert(const std::string& database) {
    CliReports reports(io_.err);
    // The clock and the program's folder; every problem goes through `reports`.
    host::TerminalHost host(io_.err);
    legacy::Gateway gateway;
    legacy::LegacyFileSet files(gateway, reports);
    files.sourceDir = o_.sourceDir;
    const ExitStatus status = Steps(gateway, files, host, reports, database);
    // As the window does when it closes, whether or not anything was opened.
    files.StopRecordManager();
    report_.messages = reports.Problems();
    return status;
  }

  ExitStatus Steps(legacy::Gateway& gateway, legacy::LegacyFileSet& files, host::TerminalHost& host,
                   CliReports& reports, const std::string& database) {
    // A name already taken is found before the old files are read; the database itself is
    // made only once they have opened, so that a run stopped by them leaves no new file.
    struct stat info {};
    if (!o_.newDatabasePath.empty() && ::lstat(o_.newDatabasePath.c_str(), &info) == 0) {
      NoteFailure(ExistsText(o_.newDatabasePath));
      return ExitStatus::kOutputNotOpened;
    }
    // A conversion reads the part and image files whole again: it takes what the Test read.
    if (!o_.testOnly) conversion::KeepWalksForFastWalk(gateway);
    if (!TestStep(files, reports)) return ExitStatus::kLegacyNotOpened;
    // A dry run converts into a database made in memory.
    if (!o_.newDatabasePath.empty() && !(o_.dryRun ? NewDatabaseFolderIsThere() : CreateDatabase()))
      return ExitStatus::kOutputNotOpened;
    if (o_.testOnly) {
      return report_.damagedFiles.empty() ? ExitStatus::kConverted
                                          : ExitStatus::kConvertedWithFailures;
    }
    return ConvertStep(gateway, host, reports, database);
  }

  // Step 2 of the window: the vehicle file must be there, then the four files open, their
  // records are counted and each is read whole in key order.
  bool TestStep(legacy::LegacyFileSet& files, CliReports& reports) {
    if (const auto problem = VehicleFileProblem(o_.sourceDir)) {
      NoteFailure(*problem);
      return false;
    }
    test_ = RunTestStep(files, reports, io_.out);
    if (!test_) {
      std::string problems;
      for (const auto& problem : reports.Problems())
        problems += (problems.empty() ? "" : "\n") + problem;
      report_.error = problems;
      return false;
    }
    if (o_.salvage) {
      report_.salvagedFiles = SalvageDamagedFiles(files, test_->reach, io_.err);
    } else {
      SuggestSalvage(test_->reach, io_.err);
    }
    report_.tables = review::TestedTables(test_->recordCounts);
    review::NoteDamage(report_, test_->reach);
    return true;
  }

  ExitStatus ConvertStep(legacy::Gateway& gateway, host::TerminalHost& host, CliReports& reports,
                         const std::string& database) {
    host::OpenedCodePage codePage = host::CodePage::Open(o_.encoding);
    if (!codePage.ok()) {  // the options were checked; this only guards a vanished locale
      NoteFailure(fmt::format("unknown encoding '{}': {}; nothing was converted", o_.encoding,
                              codePage.error));
      return ExitStatus::kUsage;
    }

    // Offering every row again to a database that holds them all gives one refusal per row
    // and hides what happened: asked for in words (--again), not by mistake.
    if (!o_.resume && !o_.again && o_.newDatabasePath.empty()) {
      // A dry run looks at a copy: it makes nothing beside the database, not even for a moment.
      const auto from = o_.dryRun ? output::InspectFrom::kCopyInMemory : output::InspectFrom::kFile;
      if (auto refusal = EarlierConversionRefusal(gateway, *codePage.codePage, database, from)) {
        NoteFailure(*refusal);
        return ExitStatus::kUsage;
      }
    }

    output::OutputConnection& connection = output::ModuleOutputConnection();
    conversion::Converter converter(gateway, connection, host);
    if (o_.dryRun) {
      // The same open sequence, on a copy in memory: the file is only read.
      converter.SetOutputOpener([database, fresh = !o_.newDatabasePath.empty()](
                                    output::OutputConnection& c, host::Host&) {
        return output::OpenOutputDatabaseInMemory(c, database, fresh);
      });
    } else if (!o_.databasePath.empty() || !o_.newDatabasePath.empty()) {
      // The same open sequence as the window's, on the file the user named.
      const auto origin = o_.newDatabasePath.empty() ? output::DatabaseOrigin::kExisting
                                                     : output::DatabaseOrigin::kMadeByThisRun;
      converter.SetOutputOpener([database, origin](output::OutputConnection& c, host::Host&) {
        return output::OpenOutputDatabaseAt(c, database, origin);
      });
    }
    converter.SetCodePage(std::move(*codePage.codePage));
    converter.SetKnownDamage(test_->reach);
    converter.SetResume(o_.resume);
    ProgressLine line(io_.err, io_.errIsTerminal && !o_.quiet,
                      test_->recordCounts[conversion::Table::kVehicle]);
    CliProgress progress(line);
    reports.SetProgressLine(&line);
    RejectWriter rejectWriter(rejects_);
    if (rejects_.IsOpen()) converter.SetFailureObserver(&rejectWriter);
    if (changes_.IsOpen()) converter.SetSuppliedValueObserver(&changes_);
    std::atomic<bool>* interrupt = io_.interrupt;
    if (interrupt != nullptr || io_.stopCheck) {
      converter.SetStopCheck([interrupt, check = io_.stopCheck] {
        return (interrupt != nullptr && interrupt->load()) || (check && check());
      });
    }

    const auto start = Clock::now();
    const conversion::Converter::Result result = converter.Run(progress);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    line.Erase();
    ShowRunEnd(result, reports);
    reports.SetProgressLine(nullptr);
    // Read before the release: how far the rows got is a fact of the open database.
    const dao::WriteProgress written = output::OutputWriteProgress(connection);
    output::ReleaseOutputDatabase(connection);

    if (result.outcome == conversion::Converter::Outcome::kOutputNotOpened) {
      std::error_code ec;
      // A database named that is not there is most often one still to be made.
      const std::string hint =
          o_.newDatabasePath.empty() && !std::filesystem::exists(database, ec)
              ? fmt::format(
                    ". To make a new, empty database there and convert into it, give "
                    "--new-db {} instead",
                    database)
              : std::string();
      NoteFailure(fmt::format("{}: {}; no old record was read and nothing was changed{}", database,
                              WithoutFinalStop(connection.lastFailure.ToString()), hint));
      return ExitStatus::kOutputNotOpened;
    }
    converted_ = true;
    review::NoteConversion(report_, result.run, progress.Seconds(), seconds);
    // Every row reported stored is committed by now: the lines written are all there will be.
    if (changes_.IsOpen()) report_.supplied = changes_.Counts();
    // An old record left behind, even one the match rules leave out, is the caller's to know.
    const TableTally total = report_.Total();
    const bool everyRecordOffered =
        total.notReached == 0 && (!total.account || total.account->unmatched == 0);
    ExitStatus status = result.run.errorCount == 0 && everyRecordOffered
                            ? ExitStatus::kConverted
                            : ExitStatus::kConvertedWithFailures;
    if (result.outcome == conversion::Converter::Outcome::kStopped) {
      report_.interrupted = true;
      const int signal = io_.stopSignal != nullptr ? io_.stopSignal->load() : 0;
      status = StopStatus(signal);
      if (o_.dryRun) {
        NoteFailure(fmt::format(
            "{}: stopped after the current row; this dry run changed nothing, so there is "
            "nothing to finish: run it again to see the whole conversion",
            StopCause(signal)));
      } else {
        NoteFailure(fmt::format(
            "{}: stopped after the current row; the rows stored so far were kept. To "
            "finish the conversion, run it again with {}",
            StopCause(signal),
            o_.newDatabasePath.empty()
                ? std::string("--resume added (the same old files and database)")
                : fmt::format("--db {} --resume in place of --new-db", o_.newDatabasePath)));
      }
    }
    if (!result.run.writeFailure.ok() || !written.failure.ok()) {
      status = MoreSevere(status, ExitStatus::kOutputNotWritten);
      NoteFailure(WriteFailureText(database, report_, result.run, written, rejects_.IsOpen(),
                                   !o_.newDatabasePath.empty()));
    }
    // The report speaks for the whole conversion: a row an earlier run stored is one of its
    // rows, and already_there says how many of them there were.
    for (TableTally& table : report_.tables)
      table.stored += table.alreadyThere;
    WriteText(io_.out, FormatTextReport(report_));
    WriteText(io_.out, RefusedRowsText(report_.Total(), rejects_.IsOpen()));
    if (o_.dryRun) {
      WriteText(io_.out,
                o_.newDatabasePath.empty()
                    ? fmt::format("Dry run: {} was not changed; the rows counted stored would be "
                                  "stored.\n",
                                  database)
                    : fmt::format("Dry run: no database was made at {}; the rows counted stored "
                                  "would be stored.\n",
                                  database));
    }
    return status;
  }

  const Options& o_;
  const CommandIo& io_;
  std::FILE* standardOutput_;
  std::optional<legacy::TestFindings> test_;  // once the Test has opened the old files
  util::OutputFile reportFile_;
  // Before the files that write them: they outlive their use there.
  CarriedLines carriedRejects_{ReviewFile::kRejects};
  CarriedLines carriedChanges_{ReviewFile::kChanges};
  RejectLog rejects_;
  ChangesLog changes_;
  RunReport report_;
  bool converted_ = false;  // the conversion started: rows may have been written
};

}  // namespace

int RunConvertCommand(int argc, const char* const* argv, const CommandIo& io) {
  std::string out, err;
  const ParsedCommandLine parsed = ParseCommandLine(argc, argv, out, err);
  WriteText(io.out, out);
  WriteText(io.err, err);
  if (!parsed.options) return parsed.exitStatus;
  const Options& o = *parsed.options;
  if (!o.outDir.empty()) return RunBatchCommand(o, io);
  // A file sent to stdout has it to itself: the text meant for stdout goes to stderr.
  const bool toStandardOutput = o.reportPath == kStandardOutput ||
                                o.rejectsPath == kStandardOutput ||
                                o.changesPath == kStandardOutput;
  if (!toStandardOutput) return Command(o, io, nullptr).Run();
  CommandIo textToErr = io;
  textToErr.out = io.err;
  return Command(o, textToErr, io.out).Run();
}

}  // namespace wl::cli
