#pragma once

// Owning types for SQLite's handles, so that every path out of a scope closes or finalises
// what it opened, and no handle is released by hand.

#include <memory>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace wl::dao {

struct CloseDeleter {
  // sqlite3_close_v2: a connection with statements still open closes once the last one is
  // finalised, instead of refusing to close.
  void operator()(sqlite3* db) const;
};
using DatabaseHandle = std::unique_ptr<sqlite3, CloseDeleter>;

// REQUIRES: the lock of the statement's connection held, as for every other use of the
// connection.
struct FinalizeDeleter {
  void operator()(sqlite3_stmt* statement) const;
};
using StatementHandle = std::unique_ptr<sqlite3_stmt, FinalizeDeleter>;

// sqlite3_open_v2 into `db`; SQLite hands out a handle even when the open fails (it carries
// the error message), and `db` owns that too. Answers SQLite's result code.
int OpenDatabase(const std::string& name, int flags, DatabaseHandle& db);

// sqlite3_prepare_v3 of `sql` into `statement` (null for a text without a statement); `tail`,
// when given, receives where the first statement ends. Answers SQLite's result code.
int PrepareStatement(sqlite3* db, std::string_view sql, unsigned flags, StatementHandle& statement,
                     const char** tail = nullptr);

// `name` as an SQL identifier in double quotes, its own double quotes doubled: any table or
// column name, whatever it holds, stays one identifier.
std::string QuotedIdentifier(std::string_view name);

// The text of a result column, or empty for Null.
std::string ColumnText(sqlite3_stmt* statement, int column);

}  // namespace wl::dao
