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
// Durability: stored rows are grouped into one write transaction. A background thread commits
// it kCommitDelay after it began (at the first row after the last commit), so a row is durable
// (WAL, synchronous=FULL: the log is synced at each commit) well within 100 ms of its Update;
// Flush() and the destructor commit at once. A failed row never touches the transaction: SQLite
// backs out a failing INSERT alone.
//
// Thread-safety: the handle is opened without SQLite's own mutex; every use of it, from the
// caller's thread or the committing thread, holds Lock().
class Connection {
 public:
  static constexpr std::chrono::milliseconds kCommitDelay{40};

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
  Connection(sqlite3* db, std::string path, bool read_only);
  Status CommitNowLocked();
  void CommitLoop();

  sqlite3* db_;
  std::string path_;
  bool read_only_;

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool in_transaction_ = false;
  std::chrono::steady_clock::time_point transaction_start_;
  Status background_failure_;
  std::thread committer_;
};

}  // namespace wl::dao
