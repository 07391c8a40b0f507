#pragma once

// The tests' one way to look into a database file with SQLite itself, beside the database layer
// under test: as another program would open it.

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace wl::testing {

// One value of a stored row, as SQLite holds it.
struct StoredValue {
  int type = SQLITE_NULL;  // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL
  std::int64_t integer = 0;  // the value, when an integer
  double real = 0;           // the value, when a floating-point number
  std::string bytes;         // the value's bytes (a number as SQLite writes it); empty for NULL
};
using StoredRow = std::vector<StoredValue>;

// A connection of its own to an existing database file, closed with its statements when it goes
// away. Read-only unless `writable`; a file that is missing or is no database leaves it closed,
// and every query then answers nothing.
class SqliteReader {
 public:
  explicit SqliteReader(const std::string& path, bool writable = false);

  bool IsOpen() const { return db_ != nullptr; }
  // Whether the last query could not be run (not open, or SQLite refused the statement).
  bool Failed() const { return failed_; }
  // SQLite's message for the last failure.
  std::string Error() const;

  // Every row `sql` answers, in its order, with ?1, ?2, ... bound to `texts`. Empty when the
  // statement cannot be run (Failed(); Error() says why).
  std::vector<StoredRow> Rows(const std::string& sql, const std::vector<std::string>& texts = {});
  // The first value of the first row as text; "" when there is none or it is NULL.
  std::string Text(const std::string& sql);
  // The first value of the first row as an integer (a count); -1 when there is no row or the
  // value is no number.
  long long Number(const std::string& sql);
  // SQLite's result code of running `sql` (SQLITE_OK when it ran).
  int Exec(const std::string& sql);
  // How long a statement waits for a lock another connection holds.
  void WaitForLocks(int milliseconds);

 private:
  struct Close {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
  };
  std::unique_ptr<sqlite3, Close> db_;
  std::string openFailure_;
  bool failed_ = false;
};

}  // namespace wl::testing
