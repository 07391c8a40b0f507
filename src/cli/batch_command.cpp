#include "cli/batch_command.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli_host.h"
#include "cli/exit_status.h"
#include "cli/json_line.h"
#include "cli/output_file.h"
#include "cli/output_paths.h"
#include "output/new_database.h"

extern char** environ;

namespace wl::cli {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kBatchFileName = "batch.json";
// How often the running installations are looked at; a Ctrl-C cuts the wait short.
constexpr auto kPollInterval = std::chrono::milliseconds(20);

struct Installation {
  std::string source;
  std::string name;
  std::string database;
  std::string report;
  std::string rejects;
  std::string changes;  // empty: the values the rules supplied are not listed
  pid_t pid = -1;
  bool started = false;
  bool finished = false;
  int exitStatus = 0;
  std::string error;  // why it failed, from its report or from here
  Json tables = Json::array();
  Json total;
};

void Error(const CommandIo& io, std::string_view text) {
  WriteError(io.err, text);
}

// A file there under that name itself, not through a link.
bool IsFile(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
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

std::string StatusWord(int status) {
  switch (status) {
    case 0:
      return "converted";
    case 1:
      return "converted, with failures";
    case 2:
      return "usage error";
    case 3:
      return "old files not opened";
    case 4:
      return "database not opened";
    case 5:
      return "an output not written";
    case 130:
      return "interrupted";
    default:
      return "failed";
  }
}

// The arguments of one installation's own run. --resume continues into a database that is
// there; where there is none yet, the run makes it as a first run does.
std::vector<std::string> ChildArguments(const Options& o, const Installation& one,
                                        const std::string& program) {
  std::vector<std::string> args{program};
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

// Starts one installation in a process group of its own, so that a Ctrl-C at the terminal
// reaches the batch alone, which then stops each installation once. Its own terminal output
// is dropped: its report says what it would have said.
bool Start(Installation& one, const std::vector<std::string>& args, std::string& why) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::vector<char*> argv;
  for (const auto& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const int failed = posix_spawn(&one.pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (failed != 0) {
    why = std::strerror(failed);
    return false;
  }
  one.started = true;
  return true;
}

// What the installation's report says of it; its exit status stands whatever the report.
void ReadReport(Installation& one) {
  // A link left at the name (the installation stopped before writing its report) is not read:
  // what it points to is no report of this batch.
  std::ifstream in;
  if (IsFile(one.report)) in.open(one.report, std::ios::binary);
  if (!in.is_open()) {
    if (one.error.empty()) one.error = "no report was written";
    return;
  }
  std::ostringstream text;
  text << in.rdbuf();
  const Json report = Json::parse(text.str(), nullptr, false);
  if (!report.is_object()) {
    if (one.error.empty()) one.error = "its report could not be read";
    return;
  }
  if (report.contains("tables") && report["tables"].is_array()) one.tables = report["tables"];
  if (report.contains("total")) one.total = report["total"];
  if (report.contains("error") && report["error"].is_string() && one.error.empty())
    one.error = report["error"].get<std::string>();
}

long Figure(const Json& tally, const char* name) {
  return tally.is_object() && tally.contains(name) && tally[name].is_number_integer()
             ? tally[name].get<long>()
             : 0;
}

std::string FinishedLine(const Installation& one, std::size_t done, std::size_t all, bool resume) {
  std::string line = fmt::format("[{}/{}] {}: {} (exit {})", done, all, one.name,
                                 StatusWord(one.exitStatus), one.exitStatus);
  if (one.total.is_object()) {
    line += fmt::format("; {} stored", Figure(one.total, "stored"));
    if (resume) line += fmt::format(", {} already there", Figure(one.total, "already_there"));
    line += fmt::format(", {} failed", Figure(one.total, "failed_statements"));
  }
  if (IsFile(one.database)) line += " -> " + one.database;
  if (one.exitStatus > 1 && !one.error.empty()) {
    // The first line of why, enough to know where to look.
    line += ": " + one.error.substr(0, one.error.find('\n'));
  }
  return line + "\n";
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
    out += fmt::format("{:<{}}  {:>4}  {:>11}  {:>11}", one.name, width, one.exitStatus,
                       Figure(one.total, "attempted"), Figure(one.total, "stored"));
    if (resume) out += fmt::format("  {:>13}", Figure(one.total, "already_there"));
    out += fmt::format("  {:>11}  {:>11}\n", Figure(one.total, "failed_statements"),
                       Figure(one.total, "not_reached"));
  }
  return out;
}

Json BatchJson(const std::vector<Installation>& all, const std::string& outDir, int status) {
  Json batch = {{"out_dir", outDir}, {"exit_status", status}};
  batch["installations"] = Json::array();
  for (const auto& one : all) {
    const bool database = IsFile(one.database);
    const bool report = IsFile(one.report);
    const bool rejects = IsFile(one.rejects);
    Json entry = {{"source", one.source}, {"name", one.name}};
    entry["database"] = database ? Json(one.database) : Json();
    entry["report"] = report ? Json(one.report) : Json();
    entry["rejects"] = rejects ? Json(one.rejects) : Json();
    if (!one.changes.empty()) {
      const bool changes = IsFile(one.changes);
      entry["changes"] = changes ? Json(one.changes) : Json();
    }
    entry["started"] = one.started;
    entry["exit_status"] = one.exitStatus;
    entry["error"] = TextOrNull(one.error);
    entry["tables"] = one.tables;
    entry["total"] = one.total;
    batch["installations"].push_back(entry);
  }
  return batch;
}

int ExitStatusOf(int raw) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  // Ended by a signal: an interrupt is an interrupt; anything else left its outputs unwritten.
  if (WIFSIGNALED(raw) && WTERMSIG(raw) == SIGINT) return ToInt(ExitStatus::kInterrupted);
  return ToInt(ExitStatus::kOutputNotWritten);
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
  // Left by installations killed while their database was being made.
  output::RemoveAbandonedDatabases(o.outDir);
  OutputFile batchFile;
  if (std::string why; !batchFile.Open(batchPath, why)) {
    Error(io, fmt::format("{}: cannot write the batch report: {}; nothing was converted", batchPath,
                          why));
    return ToInt(ExitStatus::kUsage);
  }

  const std::string program = io.program.empty() ? "/proc/self/exe" : io.program;
  const long processors = ::sysconf(_SC_NPROCESSORS_ONLN);
  const std::size_t jobs = static_cast<std::size_t>(o.jobs > 0 ? o.jobs : std::max(1L, processors));
  std::size_t next = 0, running = 0, done = 0;
  bool stopping = false;
  while (running > 0 || (next < all.size() && !stopping)) {
    if (!stopping && io.interrupt != nullptr && io.interrupt->load()) {
      stopping = true;
      // Each running installation stops after its current row and writes its report.
      for (auto& one : all) {
        if (one.started && !one.finished) ::kill(one.pid, SIGINT);
      }
    }
    while (!stopping && running < jobs && next < all.size()) {
      Installation& one = all[next++];
      std::string why = DatabaseRefusal(one);
      if (!why.empty()) {
        one.finished = true;
        one.exitStatus = ToInt(ExitStatus::kOutputNotOpened);
        one.error = why;
        WriteText(io.out, FinishedLine(one, ++done, all.size(), o.resume));
        continue;
      }
      if (Start(one, ChildArguments(o, one, program), why)) {
        ++running;
        continue;
      }
      one.finished = true;
      one.exitStatus = ToInt(ExitStatus::kOutputNotWritten);
      one.error = fmt::format("could not be started: {}", why);
      WriteText(io.out, FinishedLine(one, ++done, all.size(), o.resume));
    }
    bool ended = false;
    for (auto& one : all) {
      if (!one.started || one.finished) continue;
      int raw = 0;
      const pid_t waited = ::waitpid(one.pid, &raw, WNOHANG);
      if (waited == 0 || (waited < 0 && errno == EINTR)) continue;
      one.finished = true;
      --running;
      ended = true;
      one.exitStatus = waited == one.pid ? ExitStatusOf(raw) : ToInt(ExitStatus::kOutputNotWritten);
      if (waited != one.pid) one.error = "its end could not be learnt";
      ReadReport(one);
      WriteText(io.out, FinishedLine(one, ++done, all.size(), o.resume));
    }
    if (!ended && running > 0) std::this_thread::sleep_for(kPollInterval);
  }
  for (auto& one : all) {
    if (one.started || one.finished) continue;
    one.finished = true;
    one.exitStatus = ToInt(ExitStatus::kInterrupted);
    one.error = "not started: interrupted";
  }

  int status = 0;
  for (const auto& one : all)
    status = std::max(status, one.exitStatus);
  WriteText(io.out, ClosingTable(all, o.resume));
  batchFile.Write(JsonLine(BatchJson(all, o.outDir, status)));
  if (std::string why; !batchFile.Commit(why)) {
    Error(io, fmt::format("{}: the batch report could not be written: {}", batchPath, why));
    status = std::max(status, ToInt(ExitStatus::kOutputNotWritten));
  }
  return status;
}

}  // namespace wl::cli
