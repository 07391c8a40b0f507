#include "output/new_database.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/dao/database.h"
#include "platform/dao/db_engine.h"
#include "platform/dao/errors.h"
#include "platform/dao/workspace.h"
#include "schema/wrenlog_schema.h"
#include "util/unique_fd.h"

namespace wl::output {
namespace {

constexpr std::string_view kTemporaryEnd = ".new-db.tmp";
// What SQLite keeps beside a database while it is open; a kill leaves them beside a temporary.
constexpr std::string_view kSqliteSuffixes[] = {"-wal", "-shm", "-journal"};
constexpr std::size_t kMaxPidDigits = 9;

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

std::string FolderOf(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? "." : folder;
}

void RemoveWithSqliteFiles(const std::string& path) {
  ::unlink(path.c_str());
  for (std::string_view suffix : kSqliteSuffixes)
    ::unlink((path + std::string(suffix)).c_str());
}

// The process that made a temporary of this name, or 0 when the name is none of ours.
pid_t TemporaryOwner(std::string_view name) {
  for (std::string_view suffix : kSqliteSuffixes) {
    if (EndsWith(name, suffix)) {
      name.remove_suffix(suffix.size());
      break;
    }
  }
  if (name.size() < 2 || name.front() != '.' || !EndsWith(name, kTemporaryEnd)) return 0;
  name.remove_suffix(kTemporaryEnd.size());
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return 0;
  const std::string_view digits = name.substr(dot + 1);
  if (digits.empty() || digits.size() > kMaxPidDigits) return 0;
  pid_t pid = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    pid = pid * 10 + (c - '0');
  }
  return pid;
}

// EPERM: a process of another user, which is running all the same.
bool IsRunning(pid_t pid) {
  return ::kill(pid, 0) == 0 || errno == EPERM;
}

// Gives `from` the name `to` unless a file has that name: the answer is then EEXIST and both
// are left as they were. A file system that knows no such rename gets a hard link, which is
// made only where no file is, and the old name removed.
int RenameWithoutReplacing(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

dao::Status SystemFailure(const std::string& what, int error) {
  return dao::Status::Error(dao::kDiskOrNetwork, what + ": " + std::strerror(error));
}

// Lays down the schema in a new file at `path`; the connection is closed when this returns,
// so SQLite's files beside it are gone and everything is in the file itself.
dao::Status MakeEmptyDatabase(const std::string& path) {
  auto engine = dao::DBEngine::Create();
  auto workspace =
      engine->CreateWorkspace("MainWS", engine->DefaultUser(), engine->DefaultPassword());
  if (!workspace.ok()) return workspace.status();
  auto database = workspace.value()->CreateDatabase(path);
  if (!database.ok()) return database.status();
  dao::Status status = database.value()->Execute(schema::kWrenlogSql);
  if (status.ok()) status = database.value()->Flush();
  return status;
}

}  // namespace

std::string TemporaryDatabaseName(const std::string& path) {
  const std::filesystem::path p(path);
  const std::string name =
      "." + p.filename().string() + "." + std::to_string(::getpid()) + std::string(kTemporaryEnd);
  return (std::filesystem::path(FolderOf(path)) / name).string();
}

int RemoveAbandonedDatabases(const std::string& folder) {
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), &::closedir);
  if (!dir) return 0;
  int removed = 0;
  while (const dirent* entry = ::readdir(dir.get())) {
    const pid_t owner = TemporaryOwner(entry->d_name);
    if (owner <= 0 || IsRunning(owner)) continue;
    const std::string path = folder + "/" + entry->d_name;
    struct stat info {};
    // Only files: a folder or a link of such a name is no temporary of ours.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (::unlink(path.c_str()) == 0) ++removed;
  }
  return removed;
}

dao::Status CreateEmptyOutputDatabase(std::string_view path) {
  const std::string target(path);
  if (target.empty()) return dao::errors::InvalidPath(target);
  struct stat info {};
  if (::lstat(target.c_str(), &info) == 0) return dao::errors::DatabaseExists(target);
  const std::string folder = FolderOf(target);
  RemoveAbandonedDatabases(folder);

  // A file of this name can only be left by a process that had this one's number before.
  const std::string temporary = TemporaryDatabaseName(target);
  RemoveWithSqliteFiles(temporary);
  dao::Status status = MakeEmptyDatabase(temporary);
  // A whole file under its own name, then the name that makes it the database: a kill at any
  // moment leaves either no database or an empty one that opens.
  if (status.ok()) {
    if (const int error = util::SyncPath(temporary); error != 0)
      status = SystemFailure(temporary, error);
  }
  if (status.ok()) {
    if (const int error = RenameWithoutReplacing(temporary, target); error == EEXIST) {
      status = dao::errors::DatabaseExists(target);
    } else if (error != 0) {
      status = SystemFailure(target, error);
    } else if (const int synced = util::SyncPath(folder, O_RDONLY | O_DIRECTORY); synced != 0) {
      // Its name might not survive a power loss: no database is better than one that may
      // vanish after rows were reported stored in it. It was made a moment ago by this call.
      status = SystemFailure(folder, synced);
      ::unlink(target.c_str());
    }
  }
  if (!status.ok()) RemoveWithSqliteFiles(temporary);
  return status;
}

}  // namespace wl::output
