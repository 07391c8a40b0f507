#pragma once

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/sqlite_reader.h"

namespace wl::cli::testing {

// A fresh directory under the system's temporary directory, removed with all it holds.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "wl-cli-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// A memory stream read back as text.
class Capture {
 public:
  Capture() : file_(open_memstream(&data_, &size_)) {}
  ~Capture() {
    std::fclose(file_);
    std::free(data_);
  }
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  std::FILE* File() { return file_; }
  std::string Text() {
    std::fflush(file_);
    return std::string(data_, size_);
  }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* file_;
};

// Starts `program` with `args` in a child process, its stdout and stderr going to the files
// named; wait for it with WaitForProgram.
inline pid_t StartProgram(const std::string& program, const std::vector<std::string>& args,
                          const std::string& outPath, const std::string& errPath) {
  std::vector<std::string> all{program};
  all.insert(all.end(), args.begin(), args.end());
  const pid_t child = ::fork();
  if (child == 0) {
    std::vector<char*> argv;
    for (auto& a : all)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    if (std::freopen(outPath.c_str(), "w", stdout) == nullptr ||
        std::freopen(errPath.c_str(), "w", stderr) == nullptr)
      ::_exit(127);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return child;
}

// The exit status of a child StartProgram started, or -1 for one ended by a signal.
inline int WaitForProgram(pid_t child) {
  int raw = 0;
  if (::waitpid(child, &raw, 0) != child) return -1;
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// Every entry under a folder by its path: a file's bytes, a link's target, or "<dir>".
inline std::map<std::string, std::string> Snapshot(const std::filesystem::path& root) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string path = entry.path().string();
    if (entry.is_symlink()) {
      entries[path] = "<link> " + std::filesystem::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      entries[path] = "<dir>";
    } else {
      entries[path] = ReadFile(path);
    }
  }
  return entries;
}

// The number of rows of a table, or -1 when the database or the table cannot be read.
inline long RowCount(const std::string& database, const std::string& table) {
  return static_cast<long>(
      ::wl::testing::SqliteReader(database).Number("select count(*) from " + table));
}

// Every row of a table in rowid order, each as its values (type number, colon, bytes; a NULL
// as "<null>", an empty value as nothing) parted by "|", led by the rowid itself when
// `withRowid`; empty when the database or the table cannot be read.
inline std::vector<std::string> TableRows(const std::string& database, const std::string& table,
                                          bool withRowid = false) {
  const std::string sql = std::string(withRowid ? "select rowid, *" : "select *") + " from " +
                          table + " order by rowid";
  std::vector<std::string> rows;
  for (const ::wl::testing::StoredRow& stored : ::wl::testing::SqliteReader(database).Rows(sql)) {
    std::string row;
    for (std::size_t column = 0; column < stored.size(); ++column) {
      if (column > 0) row += '|';
      const ::wl::testing::StoredValue& value = stored[column];
      if (value.type == SQLITE_NULL) {
        row += "<null>";
      } else if (!value.bytes.empty()) {
        row += std::to_string(value.type) + ':' + value.bytes;
      }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace wl::cli::testing
