#include "cli/batch_command.h"

#include <fmt/format.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/batch_child.h"
#include "cli/cli_host.h"
#include "cli/exit_status.h"
#include "cli/json_line.h"
#include "cli/output_paths.h"
#include "cli/stop_signals.h"
#include "output/new_database.h"
#include "platform/dao/database.h"
#include "platform/dao/db_engine.h"
#include "platform/dao/workspace.h"
#include "platform/host/host.h"
#include "util/output_file.h"
#include "util/table.h"

namespace wl::cli {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kBatchFileName = "batch.json";
// How often the running installations are looked at; a signal cuts the wait short.
constexpr auto kPollInterval = std::chrono::milliseconds(20);
// Below this much free space in the output folder, an installation that left no report is
// taken to have met a full disk.
constexpr unsigned long long kNearlyFullBytes = 64 * 1024;
// What is kept of an installation's standard error: its first words say why it failed.
constexpr std::size_t kSaidLimit = 16 * 1024;

// Which file a name stood for before an installation ran: a report still the same file after
// it is one an earlier run left, not its own (each output is put in place by a rename, so a
// file written again is another file).
struct FileIdentity {
  bool present = false;
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{};

  bool operator==(const FileIdentity& other) const {
    return present == other.present && device == other.device && inode == other.inode &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
  }
};

FileIdentity IdentityOf(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
  return {true, info.st_dev, info.st_ino, info.st_mtim};
}

struct Installation {
  std::string source;
  std::string name;
  std::string database;
  std::string report;
  std::string rejects;
  std::string changes;  // empty: the values the rules supplied are not listed
  pid_t pid = -1;
  int errors = -1;   // the reading end of its standard error while it runs
  std::string said;  // what it said there, the first kSaidLimit bytes
  bool started = false;
  bool finished = false;
  // Its entry in batch.json stays as an earlier batch wrote it: finished then (--resume), or
  // refused now before anything of it was written.
  bool keepsEarlierEntry = false;
  ExitStatus exitStatus = ExitStatus::kConverted;
  std::string error;  // why it failed, from its report or from here
  Json tables = Json::array();
  Json total;
  Json account;        // the report's account of all its old records; null without a report
  Json changesCounts;  // lines of its changes file per table; null without a report
  Json rows;           // the rows its database holds per table, counted when it ended
  std::string startedAt, endedAt;
  // Its files as an earlier run left them: only those its own process wrote are its outputs.
  FileIdentity reportBefore, rejectsBefore, changesBefore;
  Json earlierEntry;  // its entry in the batch.json an earlier batch left; null when none
};

void Error(const CommandIo& io, std::string_view text) {
  WriteError(io.err, text);
}

// A file there under that name itself, not through a link.
bool IsFile(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Anything at all at that name, a dangling link included.
bool IsThere(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

std::string UtcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

std::string ProgramVersion() {
  const host::Version v = host::BuildVersion();
  return fmt::format("{}.{}.{}", v.major, v.minor, v.revision);
}

// Why an installation may not convert into its database, or empty. A link in the output folder
// is never followed: at the database's name it could lead the installation's rows into any
// database at all, and at the names SQLite keeps beside it, its log into any file.
std::string DatabaseRefusal(const Installation& one) {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    const std::string path = one.database + suffix;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) continue;
    return fmt::format(
        "{} is a symbolic link; a database in the output folder and the files beside it must be "
        "files of their own, and nothing is written through a link",
        path);
  }
  return {};
}

std::string StatusWord(ExitStatus status) {
  switch (status) {
    case ExitStatus::kConverted:
      return "converted";
    case ExitStatus::kConvertedWithFailures:
      return "converted, with failures";
    case ExitStatus::kUsage:
      return "usage error";
    case ExitStatus::kLegacyNotOpened:
      return "old files not opened";
    case ExitStatus::kOutputNotOpened:
      return "database not opened";
    case ExitStatus::kOutputNotWritten:
      return "an output not written";
    case ExitStatus::kInterrupted:
      return "interrupted";
    case ExitStatus::kTerminated:
      return "stopped by SIGTERM";
    case ExitStatus::kHungUp:
      return "stopped by SIGHUP";
  }
  return "failed";
}

// The exit status a process answered, as one of the statuses the program gives; `why` is set
// when the process did not give one itself.
ExitStatus StatusOfProcess(int raw, std::string& why) {
  if (WIFEXITED(raw)) {
    const int code = WEXITSTATUS(raw);
    for (const ExitStatus known :
         {ExitStatus::kConverted, ExitStatus::kConvertedWithFailures, ExitStatus::kUsage,
          ExitStatus::kLegacyNotOpened, ExitStatus::kOutputNotOpened, ExitStatus::kOutputNotWritten,
          ExitStatus::kHungUp, ExitStatus::kInterrupted, ExitStatus::kTerminated}) {
      if (ToInt(known) == code) return known;
    }
    why = fmt::format("ended with exit status {}", code);
    return ExitStatus::kOutputNotWritten;
  }
  const int signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
  // A stop signal that ended it at once (a second one) still says who stopped it; anything
  // else left its outputs unwritten.
  if (signal == SIGINT || signal == SIGTERM || signal == SIGHUP) {
    why = fmt::format("killed by signal {} before its report was written", signal);
    return StopStatus(signal);
  }
  why = fmt::format("killed by signal {}", signal);
  return ExitStatus::kOutputNotWritten;
}

// The arguments of one installation's own run. --resume continues into a database that is
// there; where there is none yet, the run makes it as a first run does.
std::vector<std::string> ChildArguments(const Options& o, const Installation& one) {
  // The name it shows in ps, whatever file runs.
  std::vector<std::string> args{"wrenlog-convert"};
  if (o.resume && IsFile(one.database)) {
    args.insert(args.end(), {"--db", one.database, "--resume"});
  } else {
    // Made only once the old files have opened, and never over a file that is there.
    args.insert(args.end(), {"--new-db", one.database});
  }
  args.insert(args.end(), {"--report", one.report, "--rejects", one.rejects, "--encoding",
                           o.encoding, "--quiet"});
  if (!one.changes.empty()) args.insert(args.end(), {"--changes", one.changes});
  if (o.salvage) args.push_back("--salvage");
  args.push_back(one.source);
  return args;
}

long Figure(const Json& tally, const char* name) {
  return tally.is_object() && tally.contains(name) && tally[name].is_number_integer()
             ? tally[name].get<long>()
             : 0;
}

// What the installation's report says of it; its exit status stands whatever the report.
// Answers false when it left no report of its own this time.
bool ReadReport(Installation& one) {
  // A link left at the name is not read: what it points to is no report of this batch. A file
  // that is the one there before it started is an earlier run's.
  std::ifstream in;
  if (IsFile(one.report) && !(IdentityOf(one.report) == one.reportBefore))
    in.open(one.report, std::ios::binary);
  if (!in.is_open()) return false;
  std::ostringstream text;
  text << in.rdbuf();
  const Json report = Json::parse(text.str(), nullptr, false);
  if (!report.is_object()) {
    if (one.error.empty()) one.error = "its report could not be read";
    return true;
  }
  if (report.contains("tables") && report["tables"].is_array()) one.tables = report["tables"];
  if (report.contains("total")) one.total = report["total"];
  if (one.total.is_object() && one.total.contains("account")) one.account = one.total["account"];
  if (!one.changes.empty() && report.contains("changes") && report["changes"].is_object()) {
    one.changesCounts = Json::object();
    for (const auto& [table, columns] : report["changes"].items()) {
      long lines = 0;
      for (const auto& [column, count] : columns.items()) {
        if (count.is_number_integer()) lines += count.get<long>();
      }
      one.changesCounts[table] = lines;
    }
  }
  if (report.contains("error") && report["error"].is_string() && one.error.empty())
    one.error = report["error"].get<std::string>();
  return true;
}

// The rows each table of the installation's database holds, read without changing it; null
// when there is no database or it cannot be read.
Json CountHeldRows(const std::string& path) {
  if (!IsFile(path)) return nullptr;
  dao::Workspace workspace("Batch", "admin", dao::DBEngine::kDefaultLockTimeout);
  auto opened = workspace.OpenDatabaseToInspect(path);
  if (!opened.ok()) return nullptr;
  Json rows = Json::object();
  for (const util::Table table : util::kTables) {
    auto count = (*opened)->CountRows(util::TableName(table));
    if (!count.ok()) return nullptr;
    rows[std::string(util::TableName(table))] = *count;
  }
  return rows;
}

// What an installation said last in its own name (its last error, the one that ended it),
// without that name; else its first line.
std::string LastWords(const std::string& said) {
  const std::string name = "wrenlog-convert: ";
  std::string first, last;
  std::istringstream lines(said);
  for (std::string line; std::getline(lines, line);) {
    if (first.empty()) first = line;
    if (line.rfind(name, 0) == 0) last = line.substr(name.size());
  }
  return last.empty() ? first : last;
}

// Whether an installation that left no report met a full disk: it said so, or the output
// folder is (nearly) full now.
bool FullDisk(const std::string& said, const std::string& folder) {
  if (said.find(std::strerror(ENOSPC)) != std::string::npos ||
      said.find("disk is full") != std::string::npos)
    return true;
  struct statvfs space {};
  if (::statvfs(folder.c_str(), &space) != 0) return false;
  // Root may write into the blocks kept for it.
  const unsigned long long blocks = ::geteuid() == 0 ? space.f_bfree : space.f_bavail;
  return blocks * space.f_frsize < kNearlyFullBytes;
}

std::string FinishedLine(const Installation& one, std::size_t done, std::size_t all, bool resume) {
  std::string line = fmt::format("[{}/{}] {}: {} (exit {})", done, all, one.name,
                                 StatusWord(one.exitStatus), ToInt(one.exitStatus));
  if (one.total.is_object()) {
    line += fmt::format("; {} stored", Figure(one.total, "stored"));
    if (resume) line += fmt::format(", {} already there", Figure(one.total, "already_there"));
    line += fmt::format(", {} failed", Figure(one.total, "failed_statements"));
  } else if (one.started && one.rows.is_object()) {
    // No report to tell what it stored: what its database holds says how far it came.
    line += fmt::format(
        "; its database holds {} vehicle, {} maintenance, {} parts and {} images "
        "rows",
        Figure(one.rows, "vehicle"), Figure(one.rows, "maintenance"), Figure(one.rows, "parts"),
        Figure(one.rows, "images"));
  }
  if (IsFile(one.database)) line += " -> " + one.database;
  if (ToInt(one.exitStatus) > 1 && !one.error.empty()) {
    // The first line of why, enough to know where to look.
    line += ": " + one.error.substr(0, one.error.find('\n'));
  }
  return line + "\n";
}

std::string SkippedLine(const Installation& one, std::size_t done, std::size_t all) {
  return fmt::format(
      "[{}/{}] {}: finished by an earlier batch ({}, exit {}); skipped, its files left as they "
      "were -> {}\n",
      done, all, one.name, StatusWord(one.exitStatus), ToInt(one.exitStatus), one.database);
}

std::string StartedLine(const Installation& one, std::size_t done, std::size_t all) {
  return fmt::format("[{}/{}] {}: started, {} -> {}\n", done, all, one.name, one.source,
                     one.database);
}

std::string ClosingTable(const std::vector<Installation>& all, bool resume) {
  std::size_t width = 12;
  for (const auto& one : all)
    width = std::max(width, one.name.size());
  std::string out = fmt::format("{:<{}}  {:>4}  {:>11}  {:>11}", "installation", width, "exit",
                                "attempted", "stored");
  if (resume) out += fmt::format("  {:>13}", "already there");
  out += fmt::format("  {:>11}  {:>11}\n", "failed", "not reached");
  for (const auto& one : all) {
    out += fmt::format("{:<{}}  {:>4}  {:>11}  {:>11}", one.name, width, ToInt(one.exitStatus),
                       Figure(one.total, "attempted"), Figure(one.total, "stored"));
    if (resume) out += fmt::format("  {:>13}", Figure(one.total, "already_there"));
    out += fmt::format("  {:>11}  {:>11}\n", Figure(one.total, "failed_statements"),
                       Figure(one.total, "not_reached"));
  }
  return out;
}

Json EntryOf(const Installation& one) {
  Json entry = {{"source", one.source}, {"name", one.name}};
  const auto written = [&one](const std::string& path, const FileIdentity& before) {
    const FileIdentity now = IdentityOf(path);
    return one.started && now.present && !(now == before) ? Json(path) : Json();
  };
  entry["database"] = IsFile(one.database) ? Json(one.database) : Json();
  entry["report"] = written(one.report, one.reportBefore);
  entry["rejects"] = written(one.rejects, one.rejectsBefore);
  if (!one.changes.empty()) entry["changes"] = written(one.changes, one.changesBefore);
  entry["started"] = one.started;
  entry["started_at"] = TextOrNull(one.startedAt);
  entry["ended_at"] = TextOrNull(one.endedAt);
  // Null while it runs: a batch killed then leaves it so, and --resume finishes it.
  entry["exit_status"] = one.finished ? Json(ToInt(one.exitStatus)) : Json();
  entry["error"] = TextOrNull(one.error);
  entry["account"] = one.account;
  if (!one.changes.empty()) entry["changes_counts"] = one.changesCounts;
  entry["rows"] = one.rows;
  entry["tables"] = one.tables;
  entry["total"] = one.total;
  return entry;
}

// batch.json: every entry an earlier batch left, each replaced by this batch's own entry for
// the same installation once it has one, and this batch's new ones after them.
class BatchFile {
 public:
  BatchFile(std::string path, std::string outDir)
      : path_(std::move(path)), outDir_(std::move(outDir)), startedAt_(UtcNow()) {}

  // Reads the entries an earlier batch left. A file there that is no batch report is not
  // replaced: it may be anything of the user's.
  bool ReadEarlier(std::string& why) {
    if (!IsFile(path_)) return true;
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const Json earlier = Json::parse(text.str(), nullptr, false);
    if (!earlier.is_object() || !earlier.contains("installations") ||
        !earlier["installations"].is_array()) {
      why = "is there and is not a batch report this program wrote";
      return false;
    }
    for (const Json& entry : earlier["installations"]) {
      if (entry.is_object() && entry.contains("name") && entry["name"].is_string())
        entries_.push_back(entry);
    }
    return true;
  }

  // The entry an earlier batch left for the installation called `name`, or null.
  Json Earlier(const std::string& name) const {
    for (const Json& entry : entries_) {
      if (entry["name"] == name) return entry;
    }
    return nullptr;
  }

  void Set(const Json& entry) {
    for (Json& there : entries_) {
      if (there["name"] == entry["name"]) {
        there = entry;
        return;
      }
    }
    entries_.push_back(entry);
  }

  // Writes the whole file again under a temporary name and renames it into place: a batch
  // killed at any moment leaves the last whole one.
  bool Write(std::optional<ExitStatus> status, std::string& why) {
    Json batch = {{"version", ProgramVersion()}, {"started_at", startedAt_}};
    batch["ended_at"] = status ? Json(UtcNow()) : Json();
    batch["out_dir"] = outDir_;
    batch["exit_status"] = status ? Json(ToInt(*status)) : Json();
    batch["installations"] = entries_;
    util::OutputFile file;
    if (!file.Open(path_, why)) return false;
    file.Write(JsonLine(batch));
    return file.Commit(why);
  }

 private:
  std::string path_;
  std::string outDir_;
  std::string startedAt_;
  std::vector<Json> entries_;
};

// An entry of an installation whose conversion ran to its end (exit 0 or 1).
bool Finished(const Json& entry) {
  if (!entry.is_object() || !entry.contains("exit_status") ||
      !entry["exit_status"].is_number_integer())
    return false;
  const int status = entry["exit_status"].get<int>();
  return status == ToInt(ExitStatus::kConverted) ||
         status == ToInt(ExitStatus::kConvertedWithFailures);
}

}  // namespace

int RunBatchCommand(const Options& o, const CommandIo& io) {
  std::error_code ec;
  std::filesystem::create_directories(o.outDir, ec);
  if (ec) {
    Error(io, fmt::format("{}: cannot make the folder: {}; nothing was converted", o.outDir,
                          ec.message()));
    return ToInt(ExitStatus::kUsage);
  }
  const std::filesystem::path dir(o.outDir);
  std::vector<Installation> all;
  for (const std::string& source : o.batchSources) {
    Installation one;
    one.source = source;
    one.name = InstallationName(source);
    one.database = (dir / (one.name + ".DB")).string();
    one.report = (dir / (one.name + ".report.json")).string();
    one.rejects = (dir / (one.name + ".rejects.jsonl")).string();
    if (o.changesPerInstallation) one.changes = (dir / (one.name + ".changes.jsonl")).string();
    all.push_back(std::move(one));
  }
  // Every name the batch writes in the folder must be none of the files any installation reads
  // or writes, whatever links lie there: a report planted as a link to another installation's
  // old file would otherwise be a way to write over it. Checked for all before any starts.
  const std::string batchPath = (dir / kBatchFileName).string();
  std::vector<ProtectedFiles> kept;
  std::vector<OutputRequest> written{{"--out-dir", batchPath}};
  for (const auto& one : all) {
    kept.push_back({"--out-dir", one.database, one.source});
    for (const std::string* path : {&one.report, &one.rejects, &one.changes})
      written.push_back({"--out-dir", *path});
  }
  if (const auto clash = FindOutputClash(kept, written)) {
    Error(io, *clash);
    return ToInt(ExitStatus::kUsage);
  }
  BatchFile batchFile(batchPath, o.outDir);
  if (std::string why; !batchFile.ReadEarlier(why)) {
    Error(io, fmt::format("{}: {}; move it away or name another folder; nothing was converted",
                          batchPath, why));
    return ToInt(ExitStatus::kUsage);
  }
  for (auto& one : all)
    one.earlierEntry = batchFile.Earlier(one.name);
  // Left by installations killed while their database was being made.
  output::RemoveAbandonedDatabases(o.outDir);
  if (std::string why; !batchFile.Write(std::nullopt, why)) {
    Error(io, fmt::format("{}: cannot write the batch report: {}; nothing was converted", batchPath,
                          why));
    return ToInt(ExitStatus::kUsage);
  }
  std::string batchFileFailure;
  const auto record = [&](const Installation& one) {
    if (!one.keepsEarlierEntry) batchFile.Set(EntryOf(one));
    if (std::string why; !batchFile.Write(std::nullopt, why) && batchFileFailure.empty()) {
      batchFileFailure = why;
      Error(io, fmt::format("{}: the batch report could not be written: {}; the batch goes on",
                            batchPath, why));
    }
  };

  const std::string program = InstallationProgram(io.program);
  const long processors = ::sysconf(_SC_NPROCESSORS_ONLN);
  const std::size_t jobs = static_cast<std::size_t>(o.jobs > 0 ? o.jobs : std::max(1L, processors));
  const auto stopSignal = [&io] {
    const int signal = io.stopSignal != nullptr ? io.stopSignal->load() : 0;
    return signal != 0 ? signal : SIGINT;
  };
  std::size_t next = 0, running = 0, done = 0;
  bool stopping = false;
  while (running > 0 || (next < all.size() && !stopping)) {
    if (!stopping && io.interrupt != nullptr && io.interrupt->load()) {
      stopping = true;
      // Each running installation stops after its current row and writes its report.
      for (auto& one : all) {
        if (one.started && !one.finished) PassStopSignal(one.pid, stopSignal());
      }
    }
    while (!stopping && running < jobs && next < all.size()) {
      Installation& one = all[next++];
      if (o.resume && Finished(one.earlierEntry) && IsFile(one.database)) {
        one.finished = true;
        one.keepsEarlierEntry = true;
        one.exitStatus = static_cast<ExitStatus>(one.earlierEntry["exit_status"].get<int>());
        if (one.earlierEntry.contains("total")) one.total = one.earlierEntry["total"];
        WriteText(io.out, SkippedLine(one, ++done, all.size()));
        continue;
      }
      std::string why = DatabaseRefusal(one);
      if (why.empty() && !o.resume && IsThere(one.database)) {
        why = fmt::format(
            "{} is already there; nothing of this installation was converted, and its files and "
            "its entry in batch.json were left as they were. To finish what an earlier batch "
            "left unfinished, and skip what it finished, run the same command again with "
            "--resume added; to convert it afresh, move its files out of {} first",
            one.database, o.outDir);
      }
      if (!why.empty()) {
        one.finished = true;
        one.keepsEarlierEntry = !one.earlierEntry.is_null();
        one.exitStatus = ExitStatus::kOutputNotOpened;
        one.error = why;
        one.endedAt = UtcNow();
        record(one);
        WriteText(io.out, FinishedLine(one, ++done, all.size(), o.resume));
        continue;
      }
      one.reportBefore = IdentityOf(one.report);
      one.rejectsBefore = IdentityOf(one.rejects);
      one.changesBefore = IdentityOf(one.changes);
      one.startedAt = UtcNow();
      if (StartInstallationProcess(program, ChildArguments(o, one), one.pid, one.errors, why)) {
        one.started = true;
        ++running;
        record(one);
        if (!o.quiet) WriteText(io.err, StartedLine(one, done, all.size()));
        continue;
      }
      one.finished = true;
      one.exitStatus = ExitStatus::kOutputNotWritten;
      one.error = fmt::format("could not be started: {}", why);
      one.endedAt = UtcNow();
      record(one);
      WriteText(io.out, FinishedLine(one, ++done, all.size(), o.resume));
    }
    bool ended = false;
    for (auto& one : all) {
      if (!one.started || one.finished) continue;
      if (one.errors >= 0 && !DrainErrors(one.errors, one.said, kSaidLimit)) {
        ::close(one.errors);
        one.errors = -1;
      }
      int raw = 0;
      const pid_t waited = ::waitpid(one.pid, &raw, WNOHANG);
      if (waited == 0 || (waited < 0 && errno == EINTR)) continue;
      one.finished = true;
      one.endedAt = UtcNow();
      if (one.errors >= 0) {
        // Ended: what it said is all in the pipe.
        DrainErrors(one.errors, one.said, kSaidLimit);
        ::close(one.errors);
        one.errors = -1;
      }
      --running;
      ended = true;
      std::string cause;
      one.exitStatus =
          waited == one.pid ? StatusOfProcess(raw, cause) : ExitStatus::kOutputNotWritten;
      if (waited != one.pid) cause = "its end could not be learnt";
      one.rows = CountHeldRows(one.database);
      if (!ReadReport(one)) {
        if (cause.empty() && FullDisk(one.said, o.outDir)) cause = "disk full";
        one.error = cause.empty() ? "no report was written"
                                  : fmt::format("{}; no report was written", cause);
        // Its own words, when it said any: where to look next.
        const std::string words = LastWords(one.said);
        if (!words.empty()) one.error += fmt::format(" (it said: {})", words);
      } else if (!cause.empty()) {
        one.error = one.error.empty() ? cause : fmt::format("{}; {}", cause, one.error);
      }
      record(one);
      WriteText(io.out, FinishedLine(one, ++done, all.size(), o.resume));
    }
    if (!ended && running > 0) std::this_thread::sleep_for(kPollInterval);
  }
  for (auto& one : all) {
    if (one.started || one.finished) continue;
    one.finished = true;
    one.exitStatus = StopStatus(stopSignal());
    one.error = "not started: " + StopCause(stopSignal());
    // What an earlier batch said of it is still all there is to say.
    one.keepsEarlierEntry = !one.earlierEntry.is_null();
    record(one);
  }

  ExitStatus status = ExitStatus::kConverted;
  for (const auto& one : all)
    status = MoreSevere(status, one.exitStatus);
  WriteText(io.out, ClosingTable(all, o.resume));
  if (std::string why; !batchFile.Write(status, why)) {
    Error(io, fmt::format("{}: the batch report could not be written: {}", batchPath, why));
    status = MoreSevere(status, ExitStatus::kOutputNotWritten);
  }
  return ToInt(status);
}

}  // namespace wl::cli
