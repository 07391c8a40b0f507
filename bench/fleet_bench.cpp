// One command for the fleet figures: generates a sample set, converts it with wrenlog-convert,
// then stores the very same rows into a fresh database with nothing but a prepared INSERT in
// one transaction: the floor any conversion of these rows has to stand on. The floor is strict:
// its rows are in memory before the clock starts, it uses a rollback journal (a write-ahead log
// would leave its checkpoint to the close), and it is timed until the file is closed. Prints
// both times, their ratio, the processor time of each, the conversion's rows per second, its
// peak memory, the bytes it wrote and the size of the database it made.
//
//   fleet_bench [--vehicles N] [--old DIR] [--runs N] [--dir DIR] [--keep] [--against PROGRAM]
//
// --old converts a set made earlier instead of generating one. --runs repeats the conversion
// and the reload, in turn, and prints the medians: on a shared machine single timings wander.
// --against also converts with another build of wrenlog-convert in each run, alternating with
// this one, so that two builds are compared under the same load.

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "output/new_database.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr const char* kTables[] = {"vehicle", "maintenance", "parts", "images"};

struct ChildRun {
  bool ok = false;
  double seconds = 0;
  double cpuSeconds = 0;  // user and system time of the process and its threads
  long peakKb = 0;
  long long writeBytes = -1;  // from /proc/PID/io; -1 when it could not be read
};

// The bytes a process that has ended but not yet been reaped made the kernel send to storage.
long long WriteBytes(pid_t pid) {
  std::FILE* io = std::fopen(("/proc/" + std::to_string(pid) + "/io").c_str(), "r");
  if (io == nullptr) return -1;
  long long bytes = -1;
  char line[128];
  while (std::fgets(line, sizeof line, io) != nullptr) {
    if (std::sscanf(line, "write_bytes: %lld", &bytes) == 1) break;
  }
  std::fclose(io);
  return bytes;
}

double CpuSeconds(const rusage& usage) {
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs a program to its end; its wall time and its peak resident memory.
ChildRun RunChild(std::vector<std::string> args) {
  ChildRun result;
  std::vector<char*> argv;
  for (std::string& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid < 0) return result;
  if (pid == 0) {
    // The programs' own reports would bury the figures; their errors still show.
    if (const int null = open("/dev/null", O_WRONLY); null >= 0) dup2(null, STDOUT_FILENO);
    execv(argv[0], argv.data());
    std::perror(argv[0]);
    _exit(127);
  }
  // Waits without reaping, so that the process's counters can still be read.
  siginfo_t ended{};
  if (waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOWAIT) == 0) {
    result.writeBytes = WriteBytes(pid);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return result;
  result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  result.peakKb = usage.ru_maxrss;
  result.cpuSeconds = CpuSeconds(usage);
  result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return result;
}

// One table's rows, read back from the converted database: per value a type byte, then an
// 8-byte number or a 4-byte length and the bytes.
struct TableRows {
  int columns = 0;
  long rows = 0;
  std::vector<char> values;
};

template <typename T>
void Put(std::vector<char>& out, T value) {
  const char* p = reinterpret_cast<const char*>(&value);
  out.insert(out.end(), p, p + sizeof value);
}
template <typename T>
T Take(const char*& p) {
  T value;
  std::memcpy(&value, p, sizeof value);
  p += sizeof value;
  return value;
}

bool ReadTable(sqlite3* db, const char* table, TableRows* out) {
  sqlite3_stmt* stmt = nullptr;
  const std::string sql = std::string("SELECT * FROM ") + table + " ORDER BY rowid";
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) return false;
  out->columns = sqlite3_column_count(stmt);
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    ++out->rows;
    for (int c = 0; c < out->columns; ++c) {
      const int type = sqlite3_column_type(stmt, c);
      out->values.push_back(static_cast<char>(type));
      if (type == SQLITE_INTEGER) {
        Put<std::int64_t>(out->values, sqlite3_column_int64(stmt, c));
      } else if (type == SQLITE_FLOAT) {
        Put<double>(out->values, sqlite3_column_double(stmt, c));
      } else if (type != SQLITE_NULL) {
        const char* bytes = static_cast<const char*>(sqlite3_column_blob(stmt, c));
        const auto size = static_cast<std::uint32_t>(sqlite3_column_bytes(stmt, c));
        Put<std::uint32_t>(out->values, size);
        out->values.insert(out->values.end(), bytes, bytes + size);
      }
    }
  }
  sqlite3_finalize(stmt);
  return rc == SQLITE_DONE;
}

// The floor: every row through one prepared INSERT per table, in one transaction.
bool Reload(sqlite3* db, const char* table, const TableRows& rows) {
  std::string sql = std::string("INSERT INTO ") + table + " VALUES (";
  for (int c = 0; c < rows.columns; ++c)
    sql += c == 0 ? "?" : ",?";
  sql += ")";
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) return false;
  const char* p = rows.values.data();
  bool ok = true;
  for (long r = 0; r < rows.rows && ok; ++r) {
    for (int c = 1; c <= rows.columns; ++c) {
      const int type = static_cast<unsigned char>(*p++);
      if (type == SQLITE_INTEGER) {
        sqlite3_bind_int64(stmt, c, Take<std::int64_t>(p));
      } else if (type == SQLITE_FLOAT) {
        sqlite3_bind_double(stmt, c, Take<double>(p));
      } else if (type == SQLITE_NULL) {
        sqlite3_bind_null(stmt, c);
      } else {
        const auto size = Take<std::uint32_t>(p);
        if (type == SQLITE_TEXT) {
          sqlite3_bind_text(stmt, c, p, static_cast<int>(size), SQLITE_STATIC);
        } else {
          sqlite3_bind_blob(stmt, c, p, static_cast<int>(size), SQLITE_STATIC);
        }
        p += size;
      }
    }
    ok = sqlite3_step(stmt) == SQLITE_DONE;
    sqlite3_reset(stmt);
  }
  if (!ok) std::fprintf(stderr, "fleet_bench: %s: %s\n", table, sqlite3_errmsg(db));
  sqlite3_finalize(stmt);
  return ok;
}

// Reads every table of the converted database, then times the reload into a fresh one.
bool ReadAndReload(const std::string& converted, const std::string& reloaded,
                   std::vector<TableRows>& tables, double* seconds, double* cpuSeconds) {
  sqlite3* source = nullptr;
  if (sqlite3_open_v2(converted.c_str(), &source, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(source);
    return false;
  }
  tables.assign(std::size(kTables), TableRows{});
  bool ok = true;
  for (std::size_t t = 0; t < tables.size() && ok; ++t)
    ok = ReadTable(source, kTables[t], &tables[t]);
  sqlite3_close(source);
  if (!ok) return false;

  std::error_code ignored;
  fs::remove(reloaded, ignored);
  if (!wl::output::CreateEmptyOutputDatabase(reloaded).ok()) return false;
  sqlite3* target = nullptr;
  if (sqlite3_open_v2(reloaded.c_str(), &target, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(target);
    return false;
  }
  // The empty database comes in write-ahead-log mode; a rollback journal leaves nothing to
  // do after the commit.
  if (sqlite3_exec(target, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite3_close(target);
    return false;
  }
  rusage before{};
  getrusage(RUSAGE_THREAD, &before);
  const auto start = Clock::now();
  ok = sqlite3_exec(target, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
  for (std::size_t t = 0; t < tables.size() && ok; ++t)
    ok = Reload(target, kTables[t], tables[t]);
  ok = ok && sqlite3_exec(target, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
  ok = sqlite3_close(target) == SQLITE_OK && ok;
  *seconds = std::chrono::duration<double>(Clock::now() - start).count();
  rusage after{};
  getrusage(RUSAGE_THREAD, &after);
  *cpuSeconds = CpuSeconds(after) - CpuSeconds(before);
  return ok;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int Fail(const std::string& what) {
  std::fprintf(stderr, "fleet_bench: %s\n", what.c_str());
  return 1;
}

// One build's conversions over the runs.
struct Conversions {
  std::string program;
  std::vector<double> seconds;
  std::vector<double> cpuSeconds;
  long peakKb = 0;
  long long writeBytes = -1;
  std::uintmax_t databaseBytes = 0;
};

// Converts `oldDir` into a fresh `database` with `program`.
bool Convert(Conversions& into, const std::string& oldDir, const std::string& database) {
  std::error_code ignored;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"})
    fs::remove(database + suffix, ignored);
  const ChildRun run = RunChild({into.program, "-q", "--new-db", database, oldDir});
  if (!run.ok) return false;
  into.seconds.push_back(run.seconds);
  into.cpuSeconds.push_back(run.cpuSeconds);
  into.peakKb = std::max(into.peakKb, run.peakKb);
  into.writeBytes = std::max(into.writeBytes, run.writeBytes);
  into.databaseBytes = fs::file_size(database, ignored);
  return true;
}

void PrintConversions(const char* label, const Conversions& c, double reload, double reloadCpu,
                      bool several) {
  constexpr double kMiB = 1024.0 * 1024.0;
  const double seconds = Median(c.seconds);
  std::printf("%s\n", label);
  std::printf("  program:         %s\n", c.program.c_str());
  std::printf("  conversion:      %.2f s (wrenlog-convert, whole process%s)\n", seconds,
              several ? ", median" : "");
  std::printf("  ratio:           %.2f (median conversion / median reload)\n", seconds / reload);
  std::printf("  cpu:             %.2f s (user and system, all threads%s), %.2fx the reload's\n",
              Median(c.cpuSeconds), several ? ", median" : "", Median(c.cpuSeconds) / reloadCpu);
  std::printf("  peak memory:     %.0f MiB (%s)\n", c.peakKb / 1024.0,
              several ? "highest" : "wrenlog-convert");
  if (c.writeBytes >= 0) {
    std::printf("  bytes written:   %.0f MiB (write_bytes of /proc/PID/io%s), %.2fx the database\n",
                static_cast<double>(c.writeBytes) / kMiB, several ? ", highest" : "",
                c.databaseBytes > 0
                    ? static_cast<double>(c.writeBytes) / static_cast<double>(c.databaseBytes)
                    : 0.0);
  }
  std::printf("  database:        %.0f MiB (the converted file)\n",
              static_cast<double>(c.databaseBytes) / kMiB);
}

}  // namespace

int main(int argc, char** argv) {
  int vehicles = 10000;
  int runs = 1;
  std::string dir;
  std::string oldDir;
  std::string against;
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--vehicles" && i + 1 < argc) {
      vehicles = std::atoi(argv[++i]);
    } else if (arg == "--runs" && i + 1 < argc) {
      runs = std::atoi(argv[++i]);
    } else if (arg == "--old" && i + 1 < argc) {
      oldDir = argv[++i];
    } else if (arg == "--dir" && i + 1 < argc) {
      dir = argv[++i];
    } else if (arg == "--against" && i + 1 < argc) {
      against = argv[++i];
    } else if (arg == "--keep") {
      keep = true;
    } else {
      std::fprintf(stderr,
                   "usage: fleet_bench [--vehicles N] [--old DIR] [--runs N] [--dir DIR] [--keep] "
                   "[--against PROGRAM]\n");
      return 2;
    }
  }
  if (vehicles < 1 || runs < 1) return Fail("--vehicles and --runs take a positive number");
  if (dir.empty()) {
    char pattern[] = "/tmp/wl-fleet-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return Fail("cannot make a scratch directory");
    dir = pattern;
  } else if (fs::exists(dir) && !fs::is_empty(dir)) {
    return Fail(dir + " is not empty");
  }
  const std::string converted = dir + "/converted/Wrenlog.DB";
  const std::string reloaded = dir + "/reloaded/Wrenlog.DB";
  fs::create_directories(dir + "/converted");
  fs::create_directories(dir + "/reloaded");

  if (oldDir.empty()) {
    oldDir = dir + "/old";
    std::printf("sample set: %d vehicles in %s\n", vehicles, oldDir.c_str());
    std::fflush(stdout);
    if (!RunChild({WL_SAMPLE_PROGRAM, "--vehicles", std::to_string(vehicles), oldDir}).ok)
      return Fail("wrenlog-sample failed");
  } else {
    std::printf("sample set: %s\n", oldDir.c_str());
  }

  Conversions ours;
  ours.program = WL_CONVERT_PROGRAM;
  Conversions theirs;
  theirs.program = against;
  std::vector<double> reloads, reloadCpus, ratios;
  std::vector<TableRows> tables;
  for (int run = 1; run <= runs; ++run) {
    if (!against.empty() && !Convert(theirs, oldDir, converted)) return Fail(against + " failed");
    if (!Convert(ours, oldDir, converted)) return Fail("wrenlog-convert failed");
    double reload = 0;
    double reloadCpu = 0;
    if (!ReadAndReload(converted, reloaded, tables, &reload, &reloadCpu))
      return Fail("the reload failed");
    reloads.push_back(reload);
    reloadCpus.push_back(reloadCpu);
    ratios.push_back(ours.seconds.back() / reload);
    if (runs > 1 || !against.empty()) {
      std::printf("run %d: conversion %.2f s, reload %.2f s, ratio %.2f", run, ours.seconds.back(),
                  reload, ours.seconds.back() / reload);
      if (!against.empty()) {
        std::printf("; against %.2f s, ratio %.2f", theirs.seconds.back(),
                    theirs.seconds.back() / reload);
      }
      std::printf("\n");
      std::fflush(stdout);
    }
  }

  long rows = 0;
  for (const TableRows& table : tables)
    rows += table.rows;
  const bool several = runs > 1;
  const double conversion = Median(ours.seconds);
  const double reload = Median(reloads);
  const char* of = several ? ", median" : "";
  constexpr double kMiB = 1024.0 * 1024.0;
  std::printf("rows:            %ld (vehicle %ld, maintenance %ld, parts %ld, images %ld)\n", rows,
              tables[0].rows, tables[1].rows, tables[2].rows, tables[3].rows);
  std::printf("conversion:      %.2f s (wrenlog-convert, whole process%s)\n", conversion, of);
  std::printf(
      "reload:          %.2f s (prepared INSERT, one transaction, rollback journal, "
      "until closed%s)\n",
      reload, of);
  std::printf("ratio:           %.2f%s\n", Median(ratios), several ? " (median of the runs)" : "");
  // On a machine shared with other work the wall times wander with the load; the processor
  // time spent wanders far less.
  const double reloadCpu = Median(reloadCpus);
  std::printf(
      "cpu:             %.2f s conversion (user and system, all threads), %.2f s reload, "
      "ratio %.2f%s\n",
      Median(ours.cpuSeconds), reloadCpu, Median(ours.cpuSeconds) / reloadCpu, of);
  std::printf("rows per second: %.0f (conversion), %.0f (reload)\n", rows / conversion,
              rows / reload);
  std::printf("peak memory:     %.0f MiB (wrenlog-convert%s)\n", ours.peakKb / 1024.0,
              several ? ", highest" : "");
  if (ours.writeBytes >= 0) {
    std::printf(
        "bytes written:   %.0f MiB (wrenlog-convert, write_bytes of /proc/PID/io%s), "
        "%.2fx the database\n",
        static_cast<double>(ours.writeBytes) / kMiB, several ? ", highest" : "",
        ours.databaseBytes > 0
            ? static_cast<double>(ours.writeBytes) / static_cast<double>(ours.databaseBytes)
            : 0.0);
  }
  std::printf("database:        %.0f MiB (the converted file)\n",
              static_cast<double>(ours.databaseBytes) / kMiB);
  if (!against.empty()) PrintConversions("against:", theirs, reload, reloadCpu, several);
  if (!keep) {
    std::error_code ignored;
    fs::remove_all(dir + "/converted", ignored);
    fs::remove_all(dir + "/reloaded", ignored);
    if (oldDir == dir + "/old") fs::remove_all(oldDir, ignored);
    fs::remove(dir, ignored);
  }
  return 0;
}
