#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dao/status.h"

namespace wl::dao {

class Database;

// How a database opened for writing is written.
enum class WriteMode {
  // Through a write-ahead log: others may read the file meanwhile, and a commit once synced
  // survives a power loss as well as a crash.
  kShared,
  // For a file the caller has just made and that nothing else holds yet: from the first row
  // stored until Database::Flush the file is this connection's alone (others get kFileInUse, or
  // SQLite's "database is locked"), and it is written with a rollback journal, so that each
  // page is written once, without a sync inside a commit; a second thread syncs the file
  // after each commit, and Flush before it answers. A commit survives a crash of the process,
  // but a power loss during one can leave the file unsound, so this is only for a file whose
  // loss costs nothing but the run that writes it. A reader present when writing is prepared
  // makes PrepareForWriting fail with kFileInUse after the lock timeout. The file is left in
  // the rollback journal mode. A file another connection has open in write-ahead-log mode
  // cannot leave it and is written as kShared writes it.
  kHeldNewFile,
};

// A session of one user, made by DBEngine::CreateWorkspace. Databases opened through it stay
// open as long as someone holds a reference to them (or to one of their record sets), also
// after the workspace is gone.
class Workspace {
 public:
  Workspace(std::string name, std::string user, std::chrono::milliseconds lockTimeout);

  const std::string& Name() const { return name_; }
  const std::string& UserName() const { return user_; }

  // Opens an existing SQLite database file. Never creates a file. Failures, each leaving the
  // file as it was: kFileNotFound (no such file), kInvalidPath (a folder or an empty path),
  // kUnrecognizedFormat (not an SQLite database), kReadOnly (readOnly is false but the file
  // or its folder cannot be written), kFileInUse (another connection keeps it locked for
  // longer than the lock timeout), kInvalidArgument (a connect string other than the empty
  // one). `exclusive` keeps other processes out while the database is open.
  Result<std::shared_ptr<Database>> OpenDatabase(std::string_view path, bool exclusive = false,
                                                 bool readOnly = false,
                                                 std::string_view connect = {});

  // Opens an existing database for reading and writing as OpenDatabase does, but only reads it
  // until Database::PrepareForWriting (or the first row stored): record sets may be opened to
  // look at its tables, and a database the caller then refuses is left as it was, byte for
  // byte (a database already in write-ahead-log mode gets its -wal and -shm files only while
  // it is open). Fails as OpenDatabase does, except that a lock another connection holds is
  // found by PrepareForWriting. How the rows are written is `mode`'s (see WriteMode).
  Result<std::shared_ptr<Database>> OpenDatabaseToInspect(std::string_view path,
                                                          WriteMode mode = WriteMode::kShared);

  // Opens a copy in memory of an existing database file (fails as OpenDatabase does), or with
  // `empty` a new, empty database in memory that `path` only names: rows go to the copy, and
  // the file is never written nor anything made beside it. Only read until PrepareForWriting,
  // as OpenDatabaseToInspect.
  Result<std::shared_ptr<Database>> OpenDatabaseInMemory(std::string_view path, bool empty);

  // Creates a new, empty database file and opens it. Fails with kDatabaseExists when a file
  // of that name exists; it is never overwritten.
  Result<std::shared_ptr<Database>> CreateDatabase(std::string_view path);

 private:
  std::string name_;
  std::string user_;
  std::chrono::milliseconds lockTimeout_;
};

}  // namespace wl::dao
