#include "platform/dao/connection.h"

#include <sqlite3.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <utility>

#include "platform/dao/errors.h"

namespace wl::dao {
namespace {

constexpr std::string_view kSqliteHeader{"SQLite format 3\0", 16};

bool HasSqliteHeader(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::array<char, 16> header{};
  if (!file.read(header.data(), header.size())) return false;
  return std::string_view(header.data(), header.size()) == kSqliteHeader;
}

int Exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// The failure of an open step: a lock that outlasted the timeout means the file is in use.
Status OpenFailure(sqlite3* db, int rc, const std::string& path) {
  switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return errors::FileInUse(path);
    case SQLITE_NOTADB:
      return errors::UnrecognizedFormat(path);
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return errors::CannotOpen(path);
    case SQLITE_READONLY:
      return errors::ReadOnly();
    default:
      return errors::FromSqlite(db, rc);
  }
}

}  // namespace

Result<std::shared_ptr<Connection>> Connection::Open(const Options& options) {
  const std::string& path = options.path;
  if (path.empty()) return errors::InvalidPath(path);
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (status.type() == std::filesystem::file_type::not_found) return errors::FileNotFound(path);
  if (error) return errors::CannotOpen(path);
  if (status.type() != std::filesystem::file_type::regular) return errors::InvalidPath(path);
  if (!options.fresh) {
    if (::access(path.c_str(), R_OK) != 0) return errors::CannotOpen(path);
    // A file that is not a database is refused before SQLite sees it: SQLite would take an
    // empty file for an empty database and write to it.
    if (!HasSqliteHeader(path)) return errors::UnrecognizedFormat(path);
  }
  if (!options.read_only) {
    // The write-ahead log lives beside the file, so the folder must be writable too.
    const auto folder = std::filesystem::absolute(path, error).parent_path();
    if (::access(path.c_str(), W_OK) != 0 || error || ::access(folder.c_str(), W_OK) != 0) {
      return errors::ReadOnly();
    }
  }

  // SQLite reads a name that starts with "file:" as a URI; a plain file must stay a file.
  std::string sqlite_name = path;
  if (sqlite_name.rfind("file:", 0) == 0) sqlite_name = "./" + sqlite_name;
  const int flags =
      (options.read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(sqlite_name.c_str(), &db, flags, nullptr);
  auto fail = [&](int code) {
    Status failure = OpenFailure(db, code, path);
    sqlite3_close_v2(db);
    return failure;
  };
  if (rc != SQLITE_OK) return fail(rc);
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, static_cast<int>(options.lock_timeout.count()));

  // Reading the schema proves the file is a database and that no one keeps it locked.
  if ((rc = Exec(db, "PRAGMA schema_version")) != SQLITE_OK) return fail(rc);
  if (!options.read_only) {
    if (sqlite3_db_readonly(db, "main") == 1) return fail(SQLITE_READONLY);
    if (options.exclusive && (rc = Exec(db, "PRAGMA locking_mode=EXCLUSIVE")) != SQLITE_OK) {
      return fail(rc);
    }
    if ((rc = Exec(db, "PRAGMA journal_mode=WAL")) != SQLITE_OK) return fail(rc);
    // FULL syncs the log at every commit; commits are grouped, so this costs little. The log
    // is checkpointed automatically every 1000 pages and kept at most 64 MB on disk.
    if ((rc = Exec(db,
                   "PRAGMA synchronous=FULL; PRAGMA wal_autocheckpoint=1000;"
                   "PRAGMA journal_size_limit=67108864")) != SQLITE_OK) {
      return fail(rc);
    }
    // Rows go to four tables and their keys in turn: with SQLite's 2 MB page cache the pages of
    // one are pushed out by the others' and read back for nearly every row.
    if ((rc = Exec(db, "PRAGMA cache_size=-65536")) != SQLITE_OK) return fail(rc);
    // A database open for writing must be writable now: another writer holding the file
    // fails the open after the lock timeout rather than every row later.
    if ((rc = Exec(db, "BEGIN IMMEDIATE")) != SQLITE_OK) return fail(rc);
    if ((rc = Exec(db, "COMMIT")) != SQLITE_OK) return fail(rc);
  }
  return std::shared_ptr<Connection>(new Connection(db, path, options.read_only));
}

Connection::Connection(sqlite3* db, std::string path, bool read_only)
    : db_(db), path_(std::move(path)), read_only_(read_only) {}

Connection::~Connection() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (committer_.joinable()) committer_.join();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    (void)CommitLocked();
  }
  sqlite3_close_v2(db_);
}

Status Connection::BeginRowLocked() {
  if (in_transaction_) return Status::Ok();
  if (const int rc = Exec(db_, "BEGIN IMMEDIATE"); rc != SQLITE_OK) {
    return errors::FromSqlite(db_, rc);
  }
  in_transaction_ = true;
  // The clock starts with the transaction, not with its first stored row: a transaction whose
  // rows were all refused still holds the file's write lock and must end as well.
  transaction_start_ = std::chrono::steady_clock::now();
  if (!committer_.joinable()) committer_ = std::thread([this] { CommitLoop(); });
  wake_.notify_one();
  return Status::Ok();
}

void Connection::RowStoredLocked() {
  // The committing thread may be slow to get a core while rows keep coming: commit here then.
  if (std::chrono::steady_clock::now() - transaction_start_ >= kCommitDelay) {
    if (Status status = CommitNowLocked(); !status.ok()) background_failure_ = status;
  }
}

Status Connection::CommitLocked() {
  Status commit = CommitNowLocked();
  Status earlier = std::exchange(background_failure_, Status::Ok());
  return earlier.ok() ? commit : earlier;
}

Status Connection::CommitNowLocked() {
  if (!in_transaction_) return Status::Ok();
  if (const int rc = Exec(db_, "COMMIT"); rc != SQLITE_OK) {
    Status failure = errors::FromSqlite(db_, rc);
    NoteFailureLocked();
    // Still open (a lock, say): try again after another delay rather than at once.
    transaction_start_ = std::chrono::steady_clock::now();
    return failure;
  }
  in_transaction_ = false;
  return Status::Ok();
}

void Connection::NoteFailureLocked() {
  if (in_transaction_ && sqlite3_get_autocommit(db_) != 0) in_transaction_ = false;
}

Status Connection::Flush() {
  std::lock_guard<std::mutex> lock(mutex_);
  return CommitLocked();
}

void Connection::CommitLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    if (!in_transaction_) {
      wake_.wait(lock);
      continue;
    }
    const auto due = transaction_start_ + kCommitDelay;
    if (std::chrono::steady_clock::now() < due) {
      wake_.wait_until(lock, due);
      continue;
    }
    if (Status status = CommitNowLocked(); !status.ok()) background_failure_ = status;
  }
}

}  // namespace wl::dao
