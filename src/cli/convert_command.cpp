#include "cli/convert_command.h"

#include <fmt/format.h>

#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>

#include "cli/cli_host.h"
#include "cli/exit_status.h"
#include "cli/options.h"
#include "cli/progress_line.h"
#include "cli/reject_log.h"
#include "cli/run_report.h"
#include "conversion/converter.h"
#include "legacy/gateway.h"
#include "legacy/legacy_file_set.h"
#include "output/new_database.h"
#include "output/output_connection.h"
#include "platform/host/codepage.h"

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

// The counters as the window shows them: at least seven digits, zero-filled.
std::string CounterText(std::int64_t count) {
  return fmt::format("{:07}", count);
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

bool CreateReportFile(const CommandIo& io, const std::string& path, std::FILE*& file) {
  file = std::fopen(path.c_str(), "w");
  if (file != nullptr) return true;
  Error(io, fmt::format("{}: cannot write the report: {}; nothing was converted", path,
                        std::strerror(errno)));
  return false;
}

class Command {
 public:
  Command(const Options& options, const CommandIo& io) : o_(options), io_(io) {}

  int Run() {
    const std::string database = DatabasePath();
    const bool converts = !o_.sourceDir.empty() && !o_.testOnly;
    if (!o_.newDatabasePath.empty() && !CreateDatabase())
      return ToInt(ExitStatus::kOutputNotOpened);
    if (o_.sourceDir.empty()) return ToInt(ExitStatus::kConverted);  // --new-db alone

    // The files a run writes are created before anything is read, so that a path that cannot
    // be written is found while nothing has changed yet. A test alone writes neither.
    std::FILE* reportFile = nullptr;
    if (converts && !o_.reportPath.empty() && !CreateReportFile(io_, o_.reportPath, reportFile))
      return ToInt(ExitStatus::kUsage);
    RejectLog rejects;
    if (converts && !o_.rejectsPath.empty()) {
      std::string why;
      if (!rejects.Open(o_.rejectsPath, why)) {
        Error(io_, fmt::format("{}: cannot write the rejects: {}; nothing was converted",
                               o_.rejectsPath, why));
        if (reportFile != nullptr) std::fclose(reportFile);
        return ToInt(ExitStatus::kUsage);
      }
    }
    const int status = TestAndConvert(database, reportFile, rejects);
    std::string why;
    if (!rejects.Close(why))
      Error(io_, fmt::format("{}: writing the rejects failed: {}", o_.rejectsPath, why));
    return status;
  }

 private:
  bool CreateDatabase() {
    const dao::Status created = output::CreateEmptyOutputDatabase(o_.newDatabasePath);
    if (created.ok()) {
      Write(io_.out, fmt::format("Created an empty database: {}\n", o_.newDatabasePath));
      return true;
    }
    if (created.number() == dao::kDatabaseExists) {
      Error(io_,
            fmt::format("{}: the file already exists; it was left unchanged", o_.newDatabasePath));
    } else {
      Error(io_, fmt::format("{}: cannot create the database ({}); no file was left there",
                             o_.newDatabasePath, created.message()));
    }
    return false;
  }

  std::string DatabasePath() const {
    if (!o_.newDatabasePath.empty()) return o_.newDatabasePath;
    if (!o_.databasePath.empty()) return o_.databasePath;
    return (std::filesystem::path(host::ExecutableDirectory()) / output::kOutputFileName).string();
  }

  int TestAndConvert(const std::string& database, std::FILE* reportFile, RejectLog& rejects) {
    CliHost host(io_.out, io_.err);
    legacy::Gateway gateway;
    legacy::LegacyFileSet files(gateway, host);
    files.sourceDir = o_.sourceDir;
    const int status = TestStep(files, host)
                           ? ConvertStep(gateway, files, host, database, reportFile, rejects)
                           : ToInt(ExitStatus::kLegacyNotOpened);
    if (reportFile != nullptr) std::fclose(reportFile);
    // As the window does when it closes, whether or not anything was opened.
    files.StopRecordManager();
    return status;
  }

  // Step 2 of the window, with its messages: the vehicle file must be there, then the four
  // files open and their records are counted.
  bool TestStep(legacy::LegacyFileSet& files, host::Host& host) {
    const std::string vehicleFile = o_.sourceDir + "/WL01.TBL";
    if (!legacy::FileExists(vehicleFile)) {
      Error(io_, fmt::format("{}: the vehicle file is not there; nothing was opened or changed",
                             vehicleFile));
      return false;
    }
    if (!files.OpenLegacyFiles()) {
      host.ShowMessage("Unable to open database.", "Critical Error", host::Icon::Critical);
      return false;
    }
    for (int i = 0; i < legacy::kFileCount; ++i) {
      counts_[static_cast<std::size_t>(i)] = files.GetRecordCount(static_cast<std::int16_t>(i));
      Write(io_.out, fmt::format("{}: {}\n", kCounterCaptions[static_cast<std::size_t>(i)],
                                 CounterText(counts_[static_cast<std::size_t>(i)])));
    }
    return true;
  }

  int ConvertStep(legacy::Gateway& gateway, legacy::LegacyFileSet&, CliHost& host,
                  const std::string& database, std::FILE* reportFile, RejectLog& rejects) {
    if (o_.testOnly) return ToInt(ExitStatus::kConverted);
    host::OpenedCodePage codePage = host::CodePage::Open(o_.encoding);
    if (!codePage.ok()) {  // the options were checked; this only guards a vanished locale
      Error(io_, fmt::format("unknown encoding '{}': {}; nothing was converted", o_.encoding,
                             codePage.error));
      return ToInt(ExitStatus::kUsage);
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
    ProgressLine line(io_.err, io_.errIsTerminal && !o_.quiet, counts_[0]);
    CliProgress progress(line);
    host.SetProgressLine(&line);
    converter.SetProgress(&progress);
    RejectWriter rejectWriter(rejects);
    if (rejects.IsOpen()) converter.SetFailureObserver(&rejectWriter);
    std::atomic<bool>* interrupt = io_.interrupt;
    if (interrupt != nullptr) converter.SetStopCheck([interrupt] { return interrupt->load(); });

    const auto start = Clock::now();
    const conversion::Converter::Result result = converter.RunConversion();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    line.Erase();
    host.SetProgressLine(nullptr);
    output::ReleaseOutputDatabase(connection);

    if (result.outcome == conversion::Converter::Outcome::kOutputNotOpened) {
      Error(io_, fmt::format("{}: {}; no old record was read and nothing was changed", database,
                             connection.last_failure.ToString()));
      return ToInt(ExitStatus::kOutputNotOpened);
    }
    RunReport report = MakeReport(result.run, progress, database, seconds);
    if (result.outcome == conversion::Converter::Outcome::kStopped) {
      report.interrupted = true;
      report.exitStatus = ToInt(ExitStatus::kInterrupted);
      Error(io_, "interrupted: stopped after the current row; the rows stored so far were kept");
    } else {
      report.exitStatus = ToInt(result.run.errorCount == 0 ? ExitStatus::kConverted
                                                           : ExitStatus::kConvertedWithFailures);
    }
    Write(io_.out, FormatTextReport(report));
    if (reportFile != nullptr) {
      const std::string json = FormatJsonReport(report);
      if (std::fwrite(json.data(), 1, json.size(), reportFile) != json.size() ||
          std::fflush(reportFile) != 0)
        Error(io_, fmt::format("{}: writing the report failed: {}", o_.reportPath,
                               std::strerror(errno)));
    }
    return report.exitStatus;
  }

  RunReport MakeReport(const conversion::ConversionRun& run, const CliProgress& progress,
                       const std::string& database, double seconds) const {
    RunReport report;
    report.sourceDir = o_.sourceDir;
    report.database = database;
    report.encoding = o_.encoding;
    report.summary = run.summaryText;
    report.seconds = seconds;
    for (int i = 0; i < conversion::kTableCount; ++i) {
      const auto table = static_cast<conversion::Table>(i);
      const conversion::TableRun& rows = run.At(table);
      report.tables.push_back({std::string(conversion::TableName(table)),
                               counts_[static_cast<std::size_t>(i)], rows.attempted,
                               rows.tally.stored, rows.tally.failed, progress.Seconds(table)});
    }
    return report;
  }

  const Options& o_;
  const CommandIo& io_;
  std::array<std::int64_t, legacy::kFileCount> counts_{};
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
