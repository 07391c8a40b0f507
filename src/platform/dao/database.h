#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dao/status.h"

namespace wl::dao {

class Connection;
class QueryDef;

// An open database. Rows stored through its record sets are grouped into commits: a row is
// durable at most 100 ms after its Update returned, after Flush(), and when the Database
// object is released, unless a write failure lost it first: Progress() tells which rows are
// in the file (see Connection).
class Database {
 public:
  explicit Database(std::shared_ptr<Connection> connection);
  // Makes every stored row durable (as Flush()); the connection itself stays open while record
  // sets opened through this database still hold it.
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  const std::string& Name() const;
  bool Updatable() const;

  // A temporary query definition (the name must be empty: nothing is stored in the file).
  // The text is checked when a record set is opened from it.
  Result<std::shared_ptr<QueryDef>> CreateQueryDef(std::string_view name, std::string_view sql);

  // The first write to a database opened by Workspace::OpenDatabaseToInspect (see there);
  // nothing for any other. Fails as the end of OpenDatabase does: kFileInUse, kReadOnly.
  Status PrepareForWriting();

  // Runs one or more SQL statements at once (used to lay down a schema). Rows stored before
  // are committed first; the statements run in their own transaction and leave nothing
  // behind when one of them fails. Answers the write failure, once there is one.
  Status Execute(std::string_view sql);

  // How many rows `table` holds; with a column, only those whose `column` is `value` as the
  // column compares (its collation). The names are the program's own, never a user's; the value
  // is bound, not spliced. Reads only: a database opened to inspect stays as it was.
  Result<std::int64_t> CountRows(std::string_view table);
  Result<std::int64_t> CountRows(std::string_view table, std::string_view column,
                                 std::string_view value);

  // Commits the stored rows now. Cheap when nothing is pending. Answers the write failure,
  // once there is one. A database held while writing lets others use the file again until its
  // next row (see WriteMode::kHeldNewFile).
  Status Flush();

  // The rows stored through this database's record sets and how many of them are committed,
  // with the write failure that lost the others. Thread-safe and cheap.
  WriteProgress Progress() const;

 private:
  std::shared_ptr<Connection> connection_;
};

}  // namespace wl::dao
