#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/dao/status.h"

struct sqlite3;

namespace wl::dao {

// One open SQLite database and its write transaction, shared by the Database object and the
// record sets opened through it; closed when the last of them is released.
//
// Durability: stored rows are grouped into one write transaction, committed kCommitDelay after
// it began (at the first row after the last commit) by the caller's thread or, when no rows
// come, by a background thread. A commit only appends to the write-ahead log; a second
// connection on its own thread then checkpoints the log after each commit, which first syncs
// the log. So a row survives a crash of the process once committed and a power loss once that
// checkpoint ran, well within 100 ms of its Update, while the syncs and the copying into the
// database file stay off the thread that stores the rows. Flush() and the destructor commit and
// sync at once. A failed row never touches the transaction: SQLite backs out a failing INSERT
// alone. An exclusive connection, which no second connection may open, syncs the log at every
// commit and checkpoints it itself.
//
// Thread-safety: the handle is opened without SQLite's own mutex; every use of it, from the
// caller's thread or the committing thread, holds Lock(). The checkpointing connection is used
// under checkpoint_mutex_ only, never while Lock() is waited for.
class Connection {
 public:
  static constexpr std::chrono::milliseconds kCommitDelay{40};
  // Once the log holds this many pages, the storing thread checkpoints the rest of it after a
  // commit, so the next transaction writes the log from its start again: the log stays small.
  static constexpr int kLogRestartPages = 16384;

  struct Options {
    std::string path;
    bool read_only = false;
    bool exclusive = false;
    bool fresh = false;  // the file was just made empty by the caller: skip the format check
    std::chrono::milliseconds lock_timeout{5000};
  };

  static Result<std::shared_ptr<Connection>> Open(const Options& options);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  const std::string& path() const { return path_; }
  bool read_only() const { return read_only_; }

  std::unique_lock<std::mutex> Lock() { return std::unique_lock<std::mutex>(mutex_); }
  // REQUIRES: Lock() held.
  sqlite3* handle() { return db_; }

  // REQUIRES: Lock() held. Opens the write transaction unless one is open.
  Status BeginRowLocked();
  // REQUIRES: Lock() held. Called after a row was stored in the open transaction; commits
  // when the transaction is due.
  void RowStoredLocked();
  // REQUIRES: Lock() held. Commits the open transaction, if any. Also reports a commit of the
  // background thread that failed since the last call.
  Status CommitLocked();
  // REQUIRES: Lock() held. After a failed statement: SQLite may have ended the transaction
  // (on a full disk or an I/O error); forget it then.
  void NoteFailureLocked();

  Status Flush();

 private:
  Connection(sqlite3* db, sqlite3* checkpoint_db, std::string path, bool read_only);
  Status CommitNowLocked();
  // Commits, and syncs what was committed.
  Status FlushLocked();
  // Checkpoints on the storing connection, which no transaction holds now: the log is then
  // wholly in the database file and synced.
  Status CheckpointLocked();
  void CommitLoop();
  void CheckpointLoop();
  static int OnLogWritten(void* self, sqlite3* db, const char* name, int pages);

  sqlite3* db_;
  sqlite3* checkpoint_db_;  // null: the storing connection checkpoints and syncs by itself
  std::string path_;
  bool read_only_;

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool in_transaction_ = false;
  std::chrono::steady_clock::time_point transaction_start_;
  Status background_failure_;
  std::thread committer_;

  int log_pages_ = 0;            // in the log after the last commit
  std::mutex checkpoint_mutex_;  // held by whichever thread checkpoints
  // Only for waking the checkpointing thread; never held while waiting for another lock.
  std::mutex signal_mutex_;
  std::condition_variable checkpoint_wake_;
  bool committed_since_checkpoint_ = false;  // guarded by signal_mutex_
  bool stopping_checkpoints_ = false;        // guarded by signal_mutex_
  std::thread checkpointer_;
};

}  // namespace wl::dao
