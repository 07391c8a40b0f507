#include "cli/convert_command.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>

#include "cli/cli_host.h"
#include "cli/exit_status.h"
#include "cli/options.h"
#include "cli/output_file.h"
#include "cli/output_paths.h"
#include "cli/progress_line.h"
#include "cli/reject_log.h"
#include "cli/run_report.h"
#include "conversion/converter.h"
#include "legacy/file_reach.h"
#include "legacy/gateway.h"
#include "legacy/legacy_file_set.h"
#include "output/new_database.h"
#include "output/output_connection.h"
#include "platform/btrieve/path_lookup.h"
#include "platform/host/codepage.h"
#include "util/counter_text.h"

namespace wl::cli {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::array<const char*, legacy::kFileCount> kCounterCaptions = {
    "Vehicle Records", "Maintenance Records", "Parts Records", "Image Records"};

void Write(std::FILE* file, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), file);
  std::fflush(file);
}

// "wrenlog-convert: " and the text, on stderr.
void Error(const CommandIo& io, std::string_view text) {
  Write(io.err, fmt::format("wrenlog-convert: {}\n", text));
}

// The conversion's counters, drawn on the progress line; also keeps the time spent on each
// table's rows (the time since the previous row is charged to the row just written).
class CliProgress : public conversion::ProgressDisplay {
 public:
  explicit CliProgress(ProgressLine& line) : line_(line), last_(Clock::now()) {}

  void ShowCounter(conversion::Table table, std::int32_t count, std::string_view) override {
    const auto now = Clock::now();
    const auto index = static_cast<std::size_t>(table);
    seconds_[index] += std::chrono::duration<double>(now - last_).count();
    std::int64_t* counters[] = {&counts_.vehicles, &counts_.maintenance, &counts_.parts,
                                &counts_.images};
    *counters[index] = count;
    last_ = now;
    line_.Update(counts_);
  }

  double Seconds(conversion::Table table) const {
    return seconds_[static_cast<std::size_t>(table)];
  }

 private:
  ProgressLine& line_;
  ProgressCounts counts_;
  Clock::time_point last_;
  std::array<double, conversion::kTableCount> seconds_{};
};

// Every failed statement of the run, as one line of the --rejects file.
class RejectWriter : public conversion::FailureObserver {
 public:
  explicit RejectWriter(RejectLog& log) : log_(log) {}

  void OnFailure(const conversion::Failure& f) override {
    Reject r;
    if (f.table) r.table = std::string(conversion::TableName(*f.table));
    r.vehicleKey = std::string(f.vehicleKey);
    if (f.eventDate) r.eventDate = std::string(*f.eventDate);
    if (f.eventNumber) r.eventNumber = std::string(*f.eventNumber);
    r.ordinal = f.ordinal;
    r.statement = std::string(f.statement);
    r.message = f.status.ToString();
    log_.Write(r);
  }

 private:
  RejectLog& log_;
};

// Why the vehicle file that FileExists refused cannot be used: not there at all (as the
// record manager looks for it), or there but not readable as a file.
std::string VehicleFileProblem(const std::string& path) {
  std::string resolved;
  if (btrieve::ResolvePath(path, &resolved) != 0) return "the vehicle file is not there";
  const int fd = ::open(resolved.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fmt::format("the vehicle file cannot be read: {}", std::strerror(errno));
  struct stat info {};
  const int statError = ::fstat(fd, &info) == 0 ? 0 : errno;
  ::close(fd);
  if (statError != 0)
    return fmt::format("the vehicle file cannot be read: {}", std::strerror(statError));
  if (S_ISDIR(info.st_mode))
    return fmt::format("the vehicle file cannot be read: {}", std::strerror(EISDIR));
  return "the vehicle file cannot be read: it is not a regular file";
}

// A message that ends a sentence, made to go on after it.
std::string WithoutFinalStop(std::string text) {
  while (!text.empty() && (text.back() == '.' || text.back() == ' '))
    text.pop_back();
  return text;
}

class Command {
 public:
  Command(const Options& options, const CommandIo& io) : o_(options), io_(io) {}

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
    if (const auto clash =
            FindOutputClash({databaseOption, database, o_.sourceDir},
                            {{"--report", o_.reportPath}, {"--rejects", o_.rejectsPath}})) {
      Error(io_, *clash);
      return ToInt(ExitStatus::kUsage);
    }
    // The files a run writes are prepared before anything is read, so that a path that cannot
    // be written is found while nothing has changed yet. A test alone has no rejects.
    std::string why;
    if (!o_.reportPath.empty() && !reportFile_.Open(o_.reportPath, why)) {
      Error(io_, fmt::format("{}: cannot write the report: {}; nothing was converted",
                             o_.reportPath, why));
      return ToInt(ExitStatus::kUsage);
    }
    if (!o_.testOnly && !o_.rejectsPath.empty() && !rejects_.Open(o_.rejectsPath, why)) {
      Error(io_, fmt::format("{}: cannot write the rejects: {}; nothing was converted",
                             o_.rejectsPath, why));
      return ToInt(ExitStatus::kUsage);
    }

    report_.sourceDir = o_.sourceDir;
    report_.database = database;
    report_.encoding = o_.encoding;
    report_.testOnly = o_.testOnly;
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
                                KeptText()));
        status = MoreSevere(status, ExitStatus::kOutputNotWritten);
      }
    } else {
      rejects_.Discard();
    }
    report_.exitStatus = ToInt(status);
    if (reportFile_.IsOpen()) {
      reportFile_.Write(FormatJsonReport(report_));
      if (!reportFile_.Commit(why)) {
        Error(io_, fmt::format("{}: the report could not be written: {}; {}", o_.reportPath, why,
                               KeptText()));
        status = MoreSevere(status, ExitStatus::kOutputNotWritten);
      }
    }
    return ToInt(status);
  }

  // What a failed output leaves of the run's work.
  std::string KeptText() const {
    return converted_ ? "the rows reported stored are in the database"
                      : "no row was written to the database";
  }

  // Says why the run failed on stderr, and keeps the first reason for the report.
  void NoteFailure(const std::string& text) {
    Error(io_, text);
    if (report_.error.empty()) report_.error = text;
  }

  bool CreateDatabase() {
    const dao::Status created = output::CreateEmptyOutputDatabase(o_.newDatabasePath);
    if (created.ok()) {
      Write(io_.out, fmt::format("Created an empty database: {}\n", o_.newDatabasePath));
      return true;
    }
    if (created.number() == dao::kDatabaseExists) {
      NoteFailure(ExistsText());
    } else {
      NoteFailure(fmt::format("{}: cannot create the database ({}); no file was left there",
                              o_.newDatabasePath, created.message()));
    }
    return false;
  }

  std::string ExistsText() const {
    return fmt::format("{}: the file already exists; it was left unchanged", o_.newDatabasePath);
  }

  std::string DatabasePath() const {
    if (!o_.newDatabasePath.empty()) return o_.newDatabasePath;
    if (!o_.databasePath.empty()) return o_.databasePath;
    return (std::filesystem::path(host::ExecutableDirectory()) / output::kOutputFileName).string();
  }

  ExitStatus TestAndConvert(const std::string& database) {
    CliHost host(io_.out, io_.err);
    legacy::Gateway gateway;
    legacy::LegacyFileSet files(gateway, host);
    files.sourceDir = o_.sourceDir;
    const ExitStatus status = Steps(gateway, files, host, database);
    // As the window does when it closes, whether or not anything was opened.
    files.StopRecordManager();
    report_.messages = host.Problems();
    return status;
  }

  ExitStatus Steps(legacy::Gateway& gateway, legacy::LegacyFileSet& files, CliHost& host,
                   const std::string& database) {
    // A name already taken is found before the old files are read; the database itself is
    // made only once they have opened, so that a run stopped by them leaves no new file.
    struct stat info {};
    if (!o_.newDatabasePath.empty() && ::lstat(o_.newDatabasePath.c_str(), &info) == 0) {
      NoteFailure(ExistsText());
      return ExitStatus::kOutputNotOpened;
    }
    if (!TestStep(files, host)) return ExitStatus::kLegacyNotOpened;
    if (!o_.newDatabasePath.empty() && !CreateDatabase()) return ExitStatus::kOutputNotOpened;
    if (o_.testOnly) {
      return report_.damagedFiles.empty() ? ExitStatus::kConverted
                                          : ExitStatus::kConvertedWithFailures;
    }
    return ConvertStep(gateway, host, database);
  }

  // Step 2 of the window, with its messages: the vehicle file must be there, then the four
  // files open and their records are counted.
  bool TestStep(legacy::LegacyFileSet& files, CliHost& host) {
    const std::string vehicleFile = o_.sourceDir + "/WL01.TBL";
    if (!legacy::FileExists(vehicleFile)) {
      NoteFailure(fmt::format("{}: {}; nothing was opened or changed", vehicleFile,
                              VehicleFileProblem(vehicleFile)));
      return false;
    }
    if (!files.OpenLegacyFiles()) {
      host.ShowMessage("Unable to open database.", "Critical Error", host::Icon::kCritical);
      std::string problems;
      for (const auto& problem : host.Problems())
        problems += (problems.empty() ? "" : "\n") + problem;
      report_.error = problems;
      return false;
    }
    for (int i = 0; i < legacy::kFileCount; ++i) {
      const auto index = static_cast<std::size_t>(i);
      counts_[index] = files.GetRecordCount(static_cast<std::int16_t>(i));
      Write(io_.out,
            fmt::format("{}: {}\n", kCounterCaptions[index], util::CounterText(counts_[index])));
      report_.tables.push_back(
          {std::string(conversion::TableName(static_cast<conversion::Table>(i))), counts_[index]});
    }
    // A file can open and count its records and still be damaged where its records are: only
    // reading them all in key order, as the conversion does, tells. The damage is shown as the
    // window shows it; converting goes on with what can be read.
    for (int i = 0; i < legacy::kFileCount; ++i) {
      const auto index = static_cast<std::size_t>(i);
      findings_[index] = files.WalkFile(static_cast<std::int16_t>(i), counts_[index]);
      if (findings_[index].Damaged())
        host.ShowMessage(legacy::DamageMessage(findings_[index]), legacy::kDamageTitle,
                         host::Icon::kExclamation);
    }
    NoteDamage(findings_);
    return true;
  }

  // The report's account of damaged files: the Test's findings, or the run's own, which add
  // the damage met by its reads.
  void NoteDamage(const legacy::FileSetReach& damage) {
    report_.damagedFiles.clear();
    for (const legacy::FileReach& reach : damage) {
      if (!reach.Damaged()) continue;
      report_.damagedFiles.push_back({std::string(legacy::LegacyFileName(reach.fileIndex)),
                                      reach.endStatus, reach.endOperation, reach.counted,
                                      reach.reached, reach.NotReached()});
      if (reach.counted && reach.fileIndex >= 0 && reach.fileIndex < legacy::kFileCount)
        report_.tables[static_cast<std::size_t>(reach.fileIndex)].notReached = reach.NotReached();
    }
  }

  ExitStatus ConvertStep(legacy::Gateway& gateway, CliHost& host, const std::string& database) {
    host::OpenedCodePage codePage = host::CodePage::Open(o_.encoding);
    if (!codePage.ok()) {  // the options were checked; this only guards a vanished locale
      NoteFailure(fmt::format("unknown encoding '{}': {}; nothing was converted", o_.encoding,
                              codePage.error));
      return ExitStatus::kUsage;
    }

    output::OutputConnection& connection = output::ModuleOutputConnection();
    conversion::Converter converter(gateway, connection, host);
    if (!o_.databasePath.empty() || !o_.newDatabasePath.empty()) {
      // The same open sequence as the window's, on the file the user named.
      converter.SetOutputOpener([database](output::OutputConnection& c, host::Host&) {
        return output::OpenOutputDatabaseAt(c, database);
      });
    }
    converter.SetCodePage(std::move(*codePage.codePage));
    converter.SetKnownDamage(findings_);
    ProgressLine line(io_.err, io_.errIsTerminal && !o_.quiet, counts_[0]);
    CliProgress progress(line);
    host.SetProgressLine(&line);
    converter.SetProgress(&progress);
    RejectWriter rejectWriter(rejects_);
    if (rejects_.IsOpen()) converter.SetFailureObserver(&rejectWriter);
    std::atomic<bool>* interrupt = io_.interrupt;
    if (interrupt != nullptr) converter.SetStopCheck([interrupt] { return interrupt->load(); });

    const auto start = Clock::now();
    const conversion::Converter::Result result = converter.RunConversion();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    line.Erase();
    host.SetProgressLine(nullptr);
    // Read before the release: how far the rows got is a fact of the open database.
    const dao::WriteProgress written = output::OutputWriteProgress(connection);
    output::ReleaseOutputDatabase(connection);

    if (result.outcome == conversion::Converter::Outcome::kOutputNotOpened) {
      NoteFailure(fmt::format("{}: {}; no old record was read and nothing was changed", database,
                              WithoutFinalStop(connection.lastFailure.ToString())));
      return ExitStatus::kOutputNotOpened;
    }
    converted_ = true;
    FillReport(result.run, progress, seconds);
    ExitStatus status = result.run.errorCount == 0 && report_.Total().notReached == 0
                            ? ExitStatus::kConverted
                            : ExitStatus::kConvertedWithFailures;
    if (result.outcome == conversion::Converter::Outcome::kStopped) {
      report_.interrupted = true;
      status = ExitStatus::kInterrupted;
      NoteFailure("interrupted: stopped after the current row; the rows stored so far were kept");
    }
    if (!result.run.writeFailure.ok() || !written.failure.ok()) {
      status = MoreSevere(status, ExitStatus::kOutputNotWritten);
      NoteFailure(WriteFailureText(database, result.run, written));
    }
    Write(io_.out, FormatTextReport(report_));
    return status;
  }

  // What a user must know when the database stopped taking rows: the cause, what is in the
  // file, and how to finish. The rows in the file are the committed ones; the tables' own
  // figures are given when they add up to exactly that, which they do when every lost row was
  // taken back from its table's count.
  std::string WriteFailureText(const std::string& database, const conversion::ConversionRun& run,
                               const dao::WriteProgress& written) {
    const TableTally total = report_.Total();
    std::string stored;
    if (total.stored >= 0 && static_cast<std::uint64_t>(total.stored) == written.committed) {
      std::string perTable;
      for (const auto& table : report_.tables)
        perTable += fmt::format("{}{} {}", perTable.empty() ? "" : ", ", table.table, table.stored);
      stored = fmt::format("{} rows are stored ({})", written.committed, perTable);
    } else {
      stored = fmt::format("{} rows are stored", written.committed);
    }
    const dao::Status& cause = run.writeFailure.ok() ? written.failure : run.writeFailure;
    const std::uint64_t lost = run.writeFailure.ok()
                                   ? written.stored - std::min(written.stored, written.committed)
                                   : static_cast<std::uint64_t>(std::max(run.lostRows, 0));
    return fmt::format(
        "{}: the database could not be written: {}; the conversion stopped there. {}; {} "
        "row{} written after the last successful commit {} lost{}. Free space and run again "
        "(into a fresh database with --new-db, so that the rows stored now are not offered "
        "twice)",
        database, WithoutFinalStop(cause.ToString()), stored, lost, lost == 1 ? "" : "s",
        lost == 1 ? "was" : "were", rejects_.IsOpen() ? " and listed in the rejects file" : "");
  }

  void FillReport(const conversion::ConversionRun& run, const CliProgress& progress,
                  double seconds) {
    report_.summary = run.summaryText;
    report_.seconds = seconds;
    for (int i = 0; i < conversion::kTableCount; ++i) {
      const auto table = static_cast<conversion::Table>(i);
      const conversion::TableRun& rows = run.At(table);
      const conversion::TableTally& tally = rows.tally;
      TableTally& line = report_.tables[static_cast<std::size_t>(i)];
      line.attempted = rows.attempted;
      line.stored = tally.stored;
      line.failed = tally.failed;
      line.notReached = tally.notReached;
      line.seconds = progress.Seconds(table);
    }
    NoteDamage(run.damage);
  }

  const Options& o_;
  const CommandIo& io_;
  std::array<std::int64_t, legacy::kFileCount> counts_{};
  legacy::FileSetReach findings_{};
  OutputFile reportFile_;
  RejectLog rejects_;
  RunReport report_;
  bool converted_ = false;  // the conversion started: rows may have been written
};

}  // namespace

int RunConvertCommand(int argc, const char* const* argv, const CommandIo& io) {
  std::string out, err;
  const ParsedCommandLine parsed = ParseCommandLine(argc, argv, out, err);
  Write(io.out, out);
  Write(io.err, err);
  if (!parsed.options) return parsed.exitStatus;
  return Command(*parsed.options, io).Run();
}

}  // namespace wl::cli
