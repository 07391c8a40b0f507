/*
 * Gives tests their own SQLite connection to a database file and turns query results into plain
 * StoredValue rows. The constructor opens the file once. Rows prepares one statement, binds the
 * texts, steps it to the end and copies every column through ValueAt. Text and Number take the
 * first value of what Rows answers. Each Rows call sets failed_, and only a failed open sets
 * openFailure_; Error reads one or the other depending on whether a connection exists.
 */
#include "tests/support/sqlite_reader.h"

namespace wl::testing {
namespace {

// Lets unique_ptr finalize the prepared statement on every return path of Rows.
struct Finalize {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, Finalize>;

StoredValue ValueAt(sqlite3_stmt* statement, int column) {
  StoredValue value;
  // The type first, and the number only in its own type: reading a value as another type
  // converts it.
  value.type = sqlite3_column_type(statement, column);
  if (value.type == SQLITE_INTEGER) value.integer = sqlite3_column_int64(statement, column);
  if (value.type == SQLITE_FLOAT) value.real = sqlite3_column_double(statement, column);
  if (value.type != SQLITE_NULL) {
    // For an integer or float this asks SQLite for the value as text, so 42 gives the two bytes
    // "42". A zero-length text or blob can come back as nullptr, which leaves bytes empty.
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, column));
    if (bytes != nullptr)
      value.bytes.assign(bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
  }
  return value;
}

}  // namespace

SqliteReader::SqliteReader(const std::string& path, bool writable) {
  sqlite3* db = nullptr;
  const int flags = writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
  // Without SQLITE_OPEN_CREATE, a missing file makes the open fail instead of creating the file.
  const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  // A handle comes back even from a failed open, and is closed with the failure noted.
  std::unique_ptr<sqlite3, Close> opened(db);
  if (rc == SQLITE_OK) {
    db_ = std::move(opened);
  } else {
    // The message is copied into the string here, before `opened` closes the handle as the
    // constructor ends.
    openFailure_ = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  }
}

std::string SqliteReader::Error() const {
  return db_ ? sqlite3_errmsg(db_.get()) : openFailure_;
}

std::vector<StoredRow> SqliteReader::Rows(const std::string& sql,
                                          const std::vector<std::string>& texts) {
  std::vector<StoredRow> rows;
  failed_ = true;
  if (!db_) return rows;
  sqlite3_stmt* prepared = nullptr;
  // Only the first statement in `sql` is prepared. An empty or comment-only string succeeds with a
  // null statement, which the next check counts as a failure.
  const int rc = sqlite3_prepare_v2(db_.get(), sql.c_str(), -1, &prepared, nullptr);
  const Statement statement(prepared);
  if (rc != SQLITE_OK || !statement) return rows;
  failed_ = false;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    sqlite3_bind_text(statement.get(), static_cast<int>(i) + 1, texts[i].c_str(), -1,
                      SQLITE_TRANSIENT);
  }
  // Stepping stops at SQLITE_DONE or at any error; the rows read before an error are still
  // answered, and failed_ stays false.
  while (sqlite3_step(statement.get()) == SQLITE_ROW) {
    StoredRow row;
    for (int column = 0; column < sqlite3_column_count(statement.get()); ++column)
      row.push_back(ValueAt(statement.get(), column));
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string SqliteReader::Text(const std::string& sql) {
  const std::vector<StoredRow> rows = Rows(sql);
  return rows.empty() || rows[0].empty() ? std::string() : rows[0][0].bytes;
}

long long SqliteReader::Number(const std::string& sql) {
  const std::vector<StoredRow> rows = Rows(sql);
  if (rows.empty() || rows[0].empty()) return -1;
  const StoredValue& value = rows[0][0];
  // A float is truncated toward zero: 2.9 gives 2 and -2.9 gives -2. Text, blob and NULL give -1.
  if (value.type == SQLITE_FLOAT) return static_cast<long long>(value.real);
  return value.type == SQLITE_INTEGER ? value.integer : -1;
}

int SqliteReader::Exec(const std::string& sql) {
  if (!db_) return SQLITE_CANTOPEN;
  return sqlite3_exec(db_.get(), sql.c_str(), nullptr, nullptr, nullptr);
}

void SqliteReader::WaitForLocks(int milliseconds) {
  if (db_) sqlite3_busy_timeout(db_.get(), milliseconds);
}

}  // namespace wl::testing
