#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/dao/sqlite_handles.h"
#include "platform/dao/status.h"
#include "util/unique_fd.h"

namespace wl::dao {

// One open SQLite database and its write transaction, shared by the Database object and the
// record sets opened through it; closed when the last of them is released.
//
// Durability: stored rows are grouped into one write transaction, committed kCommitDelay after
// it began (at the first row after the last commit) by the caller's thread or, when no rows
// come, by a background thread. How a commit reaches the disk depends on how the file is
// shared:
// - A shared connection (the default) writes a write-ahead log: a commit only appends to the
//   log, and a second connection on its own thread then checkpoints the log after each commit,
//   which first syncs the log. So a row survives a crash of the process once committed and a
//   power loss once that checkpoint ran, well within 100 ms of its Update, while the syncs and
//   the copying into the database file stay off the thread that stores the rows. Readers may
//   use the file meanwhile. An exclusive connection, which no second connection may open,
//   syncs the log at every commit and checkpoints it itself.
// - A connection held while writing (Options::heldWhileWriting) keeps the file to itself from
//   its first row until Flush (or a write failure), and writes it with a rollback journal: each
//   page goes to the database once, and only the pages a commit changes that were there before also
//   go to the journal (few, for rows that are appended). A commit hands its pages to the system
//   without waiting for the disk, so a row survives a crash of the process once committed; the
//   checkpointing thread then syncs the database file, so it survives a power loss once that
//   sync ran, also well within 100 ms in the common case. A power loss during a commit can
//   leave the file unsound, which the log would not; so it is asked for only for a file the
//   caller has just made (see WriteMode::kHeldNewFile), whose loss costs only the run. No reader
//   can hold a commit up; one that has the file when writing is prepared makes that fail after the
//   lock timeout instead, and one that came in before the first row or after a Flush holds up (and
//   at worst refuses) the next row, never a commit. The file is left in the rollback journal mode.
//   A file that another connection keeps in write-ahead-log mode (open, even idle) cannot leave it:
//   the connection then shares it.
// Flush() and the destructor commit and sync at once. A row refused by a constraint never
// touches the transaction: SQLite backs out such an INSERT alone.
//
// Lost rows: a commit that fails (a full disk, an I/O error, the file-size limit) loses the
// rows of its transaction, and so does a statement that makes SQLite end the transaction or
// leaves it in doubt (a full disk, an I/O error or no memory met while an INSERT runs). The
// transaction is then rolled back, if SQLite did not do so already, so none of its rows can
// reach the file later, and the failure becomes the connection's write failure: sticky, it
// is what every later row and Flush answers, and nothing is stored any more. Progress() tells
// which rows are in the file: those up to `committed`; `committed+1 .. stored` are the lost
// ones. A failed checkpoint loses nothing (the rows stay in the log, which SQLite replays on
// the next open); Flush reports it once, and it is no write failure.
//
// Thread-safety: the handle is opened without SQLite's own mutex; every use of it, from the
// caller's thread or the committing thread, holds Lock(). The checkpointing connection is used
// under checkpointMutex_ only, never while Lock() is waited for.
class Connection {
 public:
  static constexpr std::chrono::milliseconds kCommitDelay{40};
  // Once the log holds this many pages, the storing thread checkpoints the rest of it after a
  // commit, so the next transaction writes the log from its start again: the log stays small.
  static constexpr int kLogRestartPages = 16384;
  // How long a connection held while writing waits for others to leave a write-ahead log
  // before it shares the file instead.
  static constexpr std::chrono::milliseconds kLeaveLogWait{250};

  struct Options {
    std::string path;
    bool readOnly = false;
    bool exclusive = false;
    bool fresh = false;  // the file was just made empty by the caller: skip the format check
    // Open for writing, but only read the file until PrepareForWriting: a caller may look at
    // the tables first and refuse the database without having changed a byte of it.
    bool inspectFirst = false;
    // Work on a copy in memory of the file (with `fresh`: on a new, empty database in memory,
    // and no file is looked at): the file is only read, and nothing is made beside it unless
    // a log a killed writer left beside it has to be read (SQLite may then add its -shm index).
    bool inMemory = false;
    // Write with a rollback journal and keep the file to this connection alone from the
    // first row until Flush (see the class comment).
    bool heldWhileWriting = false;
    std::chrono::milliseconds lockTimeout{5000};
  };

  static Result<std::shared_ptr<Connection>> Open(const Options& options);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  const std::string& Path() const { return path_; }
  bool ReadOnly() const { return readOnly_; }

  // Readies a connection opened with inspectFirst for writing: the journal mode, and a write
  // lock taken (and given back at once, unless held while writing), so that another writer
  // holding the file, or for a connection held while writing any reader, fails here rather
  // than at the first row. Nothing more happens once it succeeded; a connection not
  // readied by its owner is readied by its first write.
  Status PrepareForWriting();
  // REQUIRES: Lock() held.
  Status PrepareForWritingLocked();

  std::unique_lock<std::mutex> Lock() { return std::unique_lock<std::mutex>(mutex_); }
  // REQUIRES: Lock() held.
  sqlite3* Handle() { return db_.get(); }

  // REQUIRES: Lock() held. Readies the write transaction for one more row: commits the open
  // one first when it is due, and opens one unless one is open. Answers the write failure
  // once there is one, storing nothing.
  Status BeginRowLocked();
  // REQUIRES: Lock() held. Called after a row was stored in the open transaction (its Update
  // answers success).
  void RowStoredLocked() { ++stored_; }
  // REQUIRES: Lock() held. After a statement of the open transaction failed with `rc` and
  // `failure`: when the failure cost the transaction, rolls it back and makes the failure the
  // write failure. Returns what the statement answers.
  Status StatementFailedLocked(int rc, Status failure);
  // REQUIRES: Lock() held. Commits the open transaction, if any. Answers the write failure
  // once there is one; else also reports a checkpoint of the background thread that failed
  // since the last call.
  Status CommitLocked();

  // Commits, and syncs what was committed; answers the write failure once there is one. A
  // connection held while writing then lets the file go until its next row.
  Status Flush();

  // The rows stored and committed so far, and the write failure. Thread-safe; takes Lock()
  // for a moment, so a caller may ask after every row.
  WriteProgress Progress();

 private:
  Connection(DatabaseHandle db, std::string path, bool readOnly, bool exclusive);
  static Result<std::shared_ptr<Connection>> OpenInMemory(const Options& options);
  // Commits the open transaction; when that fails, its rows are lost (LoseTransactionLocked).
  Status CommitNowLocked();
  // Rolls back the open transaction, unless SQLite already ended it, and records `failure`
  // as the write failure unless there is one. Returns the write failure.
  Status LoseTransactionLocked(Status failure);
  // Commits, and syncs what was committed; a held connection then lets the file go.
  Status FlushLocked();
  // The journal mode and first lock of a connection held while writing. Sets
  // `shareInstead` when another connection keeps the file in write-ahead-log mode.
  Status PrepareToHoldLocked(bool& shareInstead);
  // Gives back the locks a held connection keeps between its transactions.
  void LetGoLocked();
  // Checkpoints on the storing connection, which no transaction holds now: the log is then
  // wholly in the database file and synced.
  Status CheckpointLocked();
  // fdatasync of the database file of a connection held while writing; SQLite's result code.
  int SyncDatabaseFile();
  void CommitLoop();
  void CheckpointLoop();
  static int OnLogWritten(void* self, sqlite3* db, const char* name, int pages);

  std::string path_;
  bool readOnly_;
  bool exclusive_;
  bool prepared_ = false;  // PrepareForWriting succeeded
  bool heldWhileWriting_ = false;
  std::chrono::milliseconds lockTimeout_{0};
  bool holding_ = false;  // the file is locked to this connection between transactions

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool inTransaction_ = false;
  std::chrono::steady_clock::time_point transactionStart_;
  // A checkpoint of the background thread that failed, reported by the next CommitLocked.
  Status backgroundFailure_;
  std::uint64_t stored_ = 0;     // rows stored since the open
  std::uint64_t committed_ = 0;  // of those, rows of successful commits
  Status writeFailure_;          // the first failure that lost rows; sticky
  std::thread committer_;

  int logPages_ = 0;            // in the log after the last commit
  std::mutex checkpointMutex_;  // held by whichever thread checkpoints
  // Only for waking the checkpointing thread; never held while waiting for another lock.
  std::mutex signalMutex_;
  std::condition_variable checkpointWake_;
  bool committedSinceCheckpoint_ = false;  // guarded by signalMutex_
  bool stoppingCheckpoints_ = false;       // guarded by signalMutex_
  std::thread checkpointer_;
  // Held while writing: the database file, synced by the checkpointing thread after each
  // commit, and by Flush (under checkpointMutex_). Closed when the hold cannot be had.
  util::UniqueFd syncFile_;

  // Last, so that they close before anything else of the connection goes, and in this order:
  // the storing connection closes after the checkpointing one, since closing, it checkpoints and
  // syncs the whole log.
  DatabaseHandle db_;
  DatabaseHandle checkpointDb_;  // null: the storing connection checkpoints and syncs by itself
};

}  // namespace wl::dao
