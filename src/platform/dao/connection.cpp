#include "platform/dao/connection.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <utility>

#include "platform/dao/errors.h"
#include "platform/dao/nocase_collation.h"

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

// Once, before the first connection. SQLite's tally of the memory it holds takes a
// process-wide mutex at every allocation, several times for each stored row; nothing here
// reads that tally. Where SQLite was already in use the call is refused, which is harmless.
void ConfigureSqliteOnce() {
  static const bool kConfigured = [] {
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return true;
  }();
  (void)kConfigured;
}

// Syncs the connection's write-ahead log file.
int SyncLog(sqlite3* db) {
  sqlite3_file* log = nullptr;
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) != SQLITE_OK ||
      log == nullptr || log->pMethods == nullptr) {
    return SQLITE_OK;  // no log open here: nothing to sync
  }
  return log->pMethods->xSync(log, SQLITE_SYNC_NORMAL);
}

// A passive checkpoint: copies into the database file what no reader of an older state still
// needs, syncing the log first. When it cannot copy everything (such a reader, or another
// program checkpointing at the same time), the log is synced here instead: either way every
// commit made before is on the disk when this returns SQLITE_OK.
int CheckpointAndSync(sqlite3* db) {
  int log = 0;
  int copied = 0;
  const int rc = sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, &log, &copied);
  if ((rc & 0xff) == SQLITE_BUSY || (rc == SQLITE_OK && copied < log)) return SyncLog(db);
  return rc;
}

// Rows go to four tables and their keys in turn: with SQLite's 2 MB page cache the pages of
// one are pushed out by the others' and read back for nearly every row.
constexpr const char* kCacheSize = "PRAGMA cache_size=-65536";
// A file held while writing keeps its cache from one transaction to the next and is read by no
// one else, and rows are appended: what they touch (the tables' and keys' last pages and the
// pages above them) fits in 8 MB also for the largest fleets. A larger cache only costs fresh
// memory, which the system must fault in and clear, and misses in the processor's caches:
// with 64 MB a 5,000-vehicle conversion took a fifth more processor time.
constexpr const char* kHeldCacheSize = "PRAGMA cache_size=-8192";

// SQLite reads a name that starts with "file:" as a URI; a plain file must stay a file.
std::string SqliteName(const std::string& path) {
  return path.rfind("file:", 0) == 0 ? "./" + path : path;
}

// A second connection to the same file that only ever checkpoints; null when it cannot be had.
DatabaseHandle OpenCheckpointer(const std::string& sqliteName) {
  DatabaseHandle db;
  if (OpenDatabase(sqliteName, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, db) != SQLITE_OK ||
      Exec(db.get(), "PRAGMA schema_version") != SQLITE_OK) {  // opens the log
    return nullptr;
  }
  sqlite3_extended_result_codes(db.get(), 1);
  return db;
}

// `path` as the path of a "file:" name: the characters a name gives a meaning escaped.
std::string UriPath(const std::string& path) {
  std::string escaped;
  for (const unsigned char c : path) {
    if (std::isalnum(c) != 0 || c == '/' || c == '.' || c == '-' || c == '_' || c == '~') {
      escaped.push_back(static_cast<char>(c));
    } else {
      constexpr char kHex[] = "0123456789ABCDEF";
      escaped += {'%', kHex[c >> 4], kHex[c & 0xF]};
    }
  }
  return escaped;
}

// Copies the database file at `path` into `memory`. A file without a log beside it is read
// as immutable, so SQLite makes neither a log nor its index; one with a log (its writer was
// killed) is read through the log, where the last rows are.
int CopyIntoMemory(const std::string& path, sqlite3* memory) {
  std::error_code ec;
  const bool log = std::filesystem::exists(path + "-wal", ec);
  const std::string name = "file:" + UriPath(path) + (log ? "?mode=ro" : "?mode=ro&immutable=1");
  DatabaseHandle source;
  int rc = OpenDatabase(name, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, source);
  if (rc != SQLITE_OK) return rc;
  sqlite3_backup* backup = sqlite3_backup_init(memory, "main", source.get(), "main");
  if (backup == nullptr) return sqlite3_errcode(memory);
  rc = sqlite3_backup_step(backup, -1);
  const int finished = sqlite3_backup_finish(backup);
  return rc == SQLITE_DONE ? finished : rc;
}

// A regular file at `path`; with `readable`, one this user may read and that starts as an
// SQLite database does. A file that is not a database is refused before SQLite sees it: SQLite
// would take an empty file for an empty database and write to it.
Status CheckDatabaseFile(const std::string& path, bool readable) {
  if (path.empty()) return errors::InvalidPath(path);
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (status.type() == std::filesystem::file_type::not_found) return errors::FileNotFound(path);
  if (error) return errors::CannotOpen(path);
  if (status.type() != std::filesystem::file_type::regular) return errors::InvalidPath(path);
  if (!readable) return Status::Ok();
  if (::access(path.c_str(), R_OK) != 0) return errors::CannotOpen(path);
  if (!HasSqliteHeader(path)) return errors::UnrecognizedFormat(path);
  return Status::Ok();
}

}  // namespace

Result<std::shared_ptr<Connection>> Connection::Open(const Options& options) {
  const std::string& path = options.path;
  if (options.inMemory) return OpenInMemory(options);
  if (Status file = CheckDatabaseFile(path, !options.fresh); !file.ok()) return file;
  std::error_code error;
  if (!options.readOnly) {
    // The log or the journal lives beside the file, so the folder must be writable too.
    const auto folder = std::filesystem::absolute(path, error).parent_path();
    if (::access(path.c_str(), W_OK) != 0 || error) return errors::ReadOnly();
    if (::access(folder.c_str(), W_OK) != 0) return errors::ReadOnlyFolder(folder.string());
  }

  ConfigureSqliteOnce();
  const int flags =
      (options.readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
  DatabaseHandle handle;
  int rc = OpenDatabase(SqliteName(path), flags, handle);
  sqlite3* const db = handle.get();
  auto fail = [&](int code) { return OpenFailure(db, code, path); };
  if (rc != SQLITE_OK) return fail(rc);
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, static_cast<int>(options.lockTimeout.count()));
  // The same order as SQLite's own, found faster; a key's index is searched at every row.
  if ((rc = InstallNoCase(db)) != SQLITE_OK) return fail(rc);

  // Reading the schema proves the file is a database and that no one keeps it locked.
  if ((rc = Exec(db, "PRAGMA schema_version")) != SQLITE_OK) return fail(rc);
  if (!options.readOnly && sqlite3_db_readonly(db, "main") == 1) return fail(SQLITE_READONLY);
  std::shared_ptr<Connection> connection(
      new Connection(std::move(handle), path, options.readOnly, options.exclusive));
  connection->heldWhileWriting_ = !options.readOnly && options.heldWhileWriting;
  connection->lockTimeout_ = options.lockTimeout;
  if (!options.readOnly && !options.inspectFirst) {
    auto lock = connection->Lock();
    if (Status status = connection->PrepareForWritingLocked(); !status.ok()) return status;
  }
  return connection;
}

Result<std::shared_ptr<Connection>> Connection::OpenInMemory(const Options& options) {
  const std::string& path = options.path;
  if (!options.fresh) {
    if (Status file = CheckDatabaseFile(path, true); !file.ok()) return file;
  }
  ConfigureSqliteOnce();
  DatabaseHandle handle;
  int rc = OpenDatabase(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, handle);
  if (rc == SQLITE_OK && !options.fresh) rc = CopyIntoMemory(path, handle.get());
  if (rc != SQLITE_OK) return OpenFailure(handle.get(), rc, path);
  sqlite3_extended_result_codes(handle.get(), 1);
  // Exclusive: no second connection checkpoints, since there is no file to write.
  std::shared_ptr<Connection> connection(
      new Connection(std::move(handle), path, /*readOnly=*/false, /*exclusive=*/true));
  if (!options.inspectFirst) {
    auto lock = connection->Lock();
    if (Status status = connection->PrepareForWritingLocked(); !status.ok()) return status;
  }
  return connection;
}

Status Connection::PrepareForWriting() {
  std::lock_guard<std::mutex> lock(mutex_);
  return PrepareForWritingLocked();
}

Status Connection::PrepareForWritingLocked() {
  if (readOnly_) return errors::ReadOnly();
  if (prepared_) return Status::Ok();
  if (heldWhileWriting_) {
    bool shareInstead = false;
    Status held = PrepareToHoldLocked(shareInstead);
    if (held.ok() || !shareInstead) return held;
    heldWhileWriting_ = false;
  }
  sqlite3* const db = db_.get();
  auto fail = [&](int code) { return OpenFailure(db, code, path_); };
  int rc = SQLITE_OK;
  // Up to here the file was only read; from here on it is written.
  if (exclusive_ && (rc = Exec(db, "PRAGMA locking_mode=EXCLUSIVE")) != SQLITE_OK) return fail(rc);
  if ((rc = Exec(db, "PRAGMA journal_mode=WAL")) != SQLITE_OK) return fail(rc);
  // The log is kept at most 64 MB on disk between transactions.
  if ((rc = Exec(db, "PRAGMA journal_size_limit=67108864")) != SQLITE_OK) return fail(rc);
  if ((rc = Exec(db, kCacheSize)) != SQLITE_OK) return fail(rc);
  // A database open for writing must be writable now: another writer holding the file
  // fails the open after the lock timeout rather than every row later.
  if ((rc = Exec(db, "BEGIN IMMEDIATE")) != SQLITE_OK) return fail(rc);
  if ((rc = Exec(db, "COMMIT")) != SQLITE_OK) return fail(rc);
  DatabaseHandle checkpointDb = exclusive_ ? nullptr : OpenCheckpointer(SqliteName(path_));
  // Without a checkpointing connection every commit syncs the log itself.
  if ((rc = Exec(db, checkpointDb != nullptr
                         ? "PRAGMA synchronous=NORMAL"
                         : "PRAGMA synchronous=FULL; PRAGMA wal_autocheckpoint=1000")) !=
      SQLITE_OK) {
    return fail(rc);
  }
  checkpointDb_ = std::move(checkpointDb);
  if (checkpointDb_ != nullptr) sqlite3_wal_hook(db, &Connection::OnLogWritten, this);
  prepared_ = true;
  return Status::Ok();
}

Status Connection::PrepareToHoldLocked(bool& shareInstead) {
  sqlite3* const db = db_.get();
  // A step that fails gives the file back: the exclusive locking mode keeps every lock taken.
  auto fail = [&](int code) {
    Status failure = OpenFailure(db, code, path_);
    syncFile_.Reset();
    holding_ = true;
    LetGoLocked();
    return failure;
  };
  int rc = SQLITE_OK;
  // Up to here the file was only read; from here on it is written. The exclusive locking mode
  // comes first, so that the lock the journal mode's change takes is kept.
  if ((rc = Exec(db, "PRAGMA locking_mode=EXCLUSIVE")) != SQLITE_OK) return fail(rc);
  // With the file held, SQLite keeps the journal open and only clears its header after each
  // commit; it goes when the hold ends.
  // Another program that has the file open in write-ahead-log mode keeps it in that mode even
  // while it reads nothing; the file is then shared, as by any other connection, rather than
  // refused. A reader that is only passing is waited for a moment.
  sqlite3_busy_timeout(db, static_cast<int>(std::min(lockTimeout_, kLeaveLogWait).count()));
  rc = Exec(db, "PRAGMA journal_mode=DELETE");
  sqlite3_busy_timeout(db, static_cast<int>(lockTimeout_.count()));
  if ((rc & 0xff) == SQLITE_BUSY) shareInstead = true;
  if (rc != SQLITE_OK) return fail(rc);
  // A commit is safe from a crash of the process once its writes are handed to the system,
  // and a sync inside it could hold it up past the moment a row must be in the file. The
  // database file is synced after each commit by another thread instead, and at Flush.
  if ((rc = Exec(db, "PRAGMA synchronous=OFF")) != SQLITE_OK) return fail(rc);
  syncFile_ = util::UniqueFd(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
  if (!syncFile_) return fail(SQLITE_CANTOPEN);
  if ((rc = Exec(db, kHeldCacheSize)) != SQLITE_OK) return fail(rc);
  // Takes the file and gives it back: a reader or writer holding it fails the open after the
  // lock timeout rather than a row later. The first row takes it for good; until then a
  // second open of the same file (the window's next run) is not kept out.
  if ((rc = Exec(db, "BEGIN EXCLUSIVE")) != SQLITE_OK) return fail(rc);
  if ((rc = Exec(db, "COMMIT")) != SQLITE_OK) {
    (void)Exec(db, "ROLLBACK");
    return fail(rc);
  }
  holding_ = true;
  LetGoLocked();
  prepared_ = true;
  return Status::Ok();
}

void Connection::LetGoLocked() {
  if (!holding_ || inTransaction_) return;
  // The locks are given back at the next access of the file in the normal locking mode.
  (void)Exec(db_.get(), "PRAGMA locking_mode=NORMAL");
  (void)Exec(db_.get(), "SELECT count(*) FROM sqlite_master");
  holding_ = false;
}

Connection::Connection(DatabaseHandle db, std::string path, bool readOnly, bool exclusive)
    : path_(std::move(path)), readOnly_(readOnly), exclusive_(exclusive), db_(std::move(db)) {}

Connection::~Connection() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (committer_.joinable()) committer_.join();
  {
    std::lock_guard<std::mutex> lock(signalMutex_);
    stoppingCheckpoints_ = true;
  }
  checkpointWake_.notify_all();
  if (checkpointer_.joinable()) checkpointer_.join();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    (void)FlushLocked();
  }
  // The two handles close now, the storing connection last (see their declaration).
}

Status Connection::BeginRowLocked() {
  if (!writeFailure_.ok()) return writeFailure_;
  if (Status status = PrepareForWritingLocked(); !status.ok()) return status;
  if (heldWhileWriting_ && !holding_) {
    // Taken again after a Flush let it go; BEGIN EXCLUSIVE below waits out a reader that came
    // in meanwhile, so that no commit ever has to.
    if (const int rc = Exec(db_.get(), "PRAGMA locking_mode=EXCLUSIVE"); rc != SQLITE_OK) {
      return errors::FromSqlite(db_.get(), rc);
    }
    holding_ = true;
  }
  if (inTransaction_) {
    // The committing thread may be slow to get a core while rows keep coming: commit here
    // then, before the row, so that a failed commit is the answer of a row not yet stored.
    if (std::chrono::steady_clock::now() - transactionStart_ < kCommitDelay) return Status::Ok();
    if (Status status = CommitNowLocked(); !status.ok()) return status;
  }
  if (const int rc = Exec(db_.get(), heldWhileWriting_ ? "BEGIN EXCLUSIVE" : "BEGIN IMMEDIATE");
      rc != SQLITE_OK) {
    return errors::FromSqlite(db_.get(), rc);
  }
  inTransaction_ = true;
  // The clock starts with the transaction, not with its first stored row: a transaction whose
  // rows were all refused still holds the file's write lock and must end as well.
  transactionStart_ = std::chrono::steady_clock::now();
  if (!committer_.joinable()) committer_ = std::thread([this] { CommitLoop(); });
  if ((checkpointDb_ != nullptr || syncFile_) && !checkpointer_.joinable()) {
    checkpointer_ = std::thread([this] { CheckpointLoop(); });
  }
  wake_.notify_one();
  return Status::Ok();
}

Status Connection::CommitLocked() {
  (void)CommitNowLocked();  // a failed commit is the write failure from now on
  if (!writeFailure_.ok()) return writeFailure_;
  return std::exchange(backgroundFailure_, Status::Ok());
}

Status Connection::CommitNowLocked() {
  if (!inTransaction_) return Status::Ok();
  // Even a commit SQLite would let us retry (a lock) is given up: its rows were answered as
  // stored, and a commit that is late by an unknown time is no better than a lost one, but
  // harder to account for.
  if (const int rc = Exec(db_.get(), "COMMIT"); rc != SQLITE_OK) {
    return LoseTransactionLocked(errors::FromSqlite(db_.get(), rc));
  }
  inTransaction_ = false;
  committed_ = stored_;
  if (checkpointDb_ == nullptr && !syncFile_) return Status::Ok();
  {
    std::lock_guard<std::mutex> signal(signalMutex_);
    committedSinceCheckpoint_ = true;
  }
  checkpointWake_.notify_one();
  if (logPages_ < kLogRestartPages) return Status::Ok();
  // The rows are committed whatever the checkpoint does; a failed one is reported by Flush.
  if (Status checkpoint = CheckpointLocked(); !checkpoint.ok() && backgroundFailure_.ok()) {
    backgroundFailure_ = std::move(checkpoint);
  }
  return Status::Ok();
}

Status Connection::LoseTransactionLocked(Status failure) {
  // After a failed COMMIT, or a full disk or an I/O error inside a statement, SQLite may have
  // kept the transaction open; its rows must never be committed by a later COMMIT. Should the
  // ROLLBACK fail too, nothing commits again here, and closing rolls the transaction back.
  if (sqlite3_get_autocommit(db_.get()) == 0) (void)Exec(db_.get(), "ROLLBACK");
  inTransaction_ = false;
  LetGoLocked();  // nothing is written any more
  if (writeFailure_.ok()) writeFailure_ = std::move(failure);
  return writeFailure_;
}

Status Connection::StatementFailedLocked(int rc, Status failure) {
  switch (rc & 0xff) {
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_NOMEM:
    case SQLITE_CORRUPT:
      // SQLite undoes the whole transaction for most of these, and where it undoes only the
      // statement it asks for a rollback all the same.
      return LoseTransactionLocked(std::move(failure));
    default:
      break;
  }
  if (inTransaction_ && sqlite3_get_autocommit(db_.get()) != 0) {
    return LoseTransactionLocked(std::move(failure));
  }
  return failure;
}

WriteProgress Connection::Progress() {
  std::lock_guard<std::mutex> lock(mutex_);
  return WriteProgress{stored_, committed_, writeFailure_};
}

Status Connection::CheckpointLocked() {
  if (syncFile_ && !inTransaction_) {
    std::lock_guard<std::mutex> checkpointing(checkpointMutex_);
    if (const int rc = SyncDatabaseFile(); rc != SQLITE_OK) return errors::FromSqlite(nullptr, rc);
    return Status::Ok();
  }
  if (checkpointDb_ == nullptr || inTransaction_) return Status::Ok();
  std::lock_guard<std::mutex> checkpointing(checkpointMutex_);
  if (const int rc = CheckpointAndSync(db_.get()); rc != SQLITE_OK)
    return errors::FromSqlite(db_.get(), rc);
  logPages_ = 0;
  return Status::Ok();
}

int Connection::SyncDatabaseFile() {
  return ::fdatasync(syncFile_.Get()) == 0 || errno == EINVAL ? SQLITE_OK : SQLITE_IOERR_FSYNC;
}

int Connection::OnLogWritten(void* self, sqlite3*, const char*, int pages) {
  static_cast<Connection*>(self)->logPages_ = pages;
  return SQLITE_OK;
}

Status Connection::Flush() {
  std::lock_guard<std::mutex> lock(mutex_);
  return FlushLocked();
}

Status Connection::FlushLocked() {
  Status commit = CommitLocked();
  // Also after a write failure: the rows committed before it are made durable all the same.
  Status checkpoint = CheckpointLocked();
  LetGoLocked();
  return commit.ok() ? checkpoint : commit;
}

void Connection::CommitLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    if (!inTransaction_) {
      wake_.wait(lock);
      continue;
    }
    const auto due = transactionStart_ + kCommitDelay;
    if (std::chrono::steady_clock::now() < due) {
      wake_.wait_until(lock, due);
      continue;
    }
    // A failed commit becomes the write failure, which the storing thread meets at its next
    // row or Flush.
    (void)CommitNowLocked();
  }
}

void Connection::CheckpointLoop() {
  std::unique_lock<std::mutex> signal(signalMutex_);
  for (;;) {
    // Commits come at most every kCommitDelay, so one checkpoint per wake-up is enough.
    checkpointWake_.wait(signal,
                         [this] { return stoppingCheckpoints_ || committedSinceCheckpoint_; });
    if (stoppingCheckpoints_) return;
    committedSinceCheckpoint_ = false;
    signal.unlock();
    int rc;
    {
      std::lock_guard<std::mutex> checkpointing(checkpointMutex_);
      rc = syncFile_ ? SyncDatabaseFile() : CheckpointAndSync(checkpointDb_.get());
    }
    if (rc != SQLITE_OK) {
      // The rows are still in the log, or in the system's cache; the next Flush or commit
      // reports that they may not be on the disk yet.
      std::lock_guard<std::mutex> lock(mutex_);
      if (backgroundFailure_.ok()) {
        backgroundFailure_ = errors::FromSqlite(syncFile_ ? nullptr : checkpointDb_.get(), rc);
      }
    }
    signal.lock();
  }
}

}  // namespace wl::dao
