/*
 * Keeps the review lists in a private SQLite temporary database. Each ReviewList gets its own
 * table. An integer id there gives insertion order, and the columns c0, c1 and so on are typed by
 * IsNumberColumn. The constructor prepares one persistent INSERT per list, stored in inserts_ by
 * list index. Add binds cells to it inside a transaction that Settle commits every
 * kRowsPerTransaction rows and before each read. Count, Rows and WriteCsv build their SQL through
 * Query, so filtering and ordering agree across all three. The first failure is kept in status_,
 * after which Add and the reads do nothing.
 */
#include "review/review_store.h"

#include <sqlite3.h>

#include <array>
#include <cerrno>
#include <cstdio>

#include "util/output_file.h"

namespace wl::review {
namespace {

// These arrays' sizes fix each list's column count for table creation, Add, reading and CSV. Their
// order must match the cells ReviewCollector builds.
constexpr std::array<std::string_view, 8> kRefusedColumns = {
    "Table", "Key", "Position", "Statement", "Column", "Reason", "Copy or differs", "Old record"};
constexpr std::array<std::string_view, 5> kUnmatchedColumns = {"Table", "Key", "Position", "Reason",
                                                               "Old record"};
constexpr std::array<std::string_view, 7> kNotReachedColumns = {
    "Table", "File", "Records", "Pages", "Status", "Operation", "Reason"};
constexpr std::array<std::string_view, 6> kSuppliedColumns = {"Table", "Column", "Key",
                                                              "Rule",  "Old",    "New"};

// Rows added between two commits of the temporary database: few enough that a transaction
// holds little, many enough that committing costs next to nothing per row.
constexpr int kRowsPerTransaction = 4096;

// The table name comes from the enum value alone. Example: kSupplied (3) gives "list3", so SQL
// identifiers are built only from numbers.
std::string TableName(ReviewList list) {
  return "list" + std::to_string(static_cast<int>(list));
}

// Columns are positional: column 5 is "c5"; c0, the table, is the one Query filters on.
std::string ColumnName(int column) {
  return "c" + std::to_string(column);
}

}  // namespace

std::span<const std::string_view> ReviewColumns(ReviewList list) {
  switch (list) {
    case ReviewList::kRefused:
      return kRefusedColumns;
    case ReviewList::kUnmatched:
      return kUnmatchedColumns;
    case ReviewList::kNotReached:
      return kNotReachedColumns;
    case ReviewList::kSupplied:
      return kSuppliedColumns;
  }
  // Reached only for a value outside the enum; the empty span gives such a list no columns.
  return {};
}

bool IsNumberColumn(ReviewList list, int column) {
  switch (list) {
    case ReviewList::kRefused:
    case ReviewList::kUnmatched:
      return column == 2;  // the position
    case ReviewList::kNotReached:
      return column == 2 || column == 4 || column == 5;  // records, status, operation
    case ReviewList::kSupplied:
      return false;
  }
  return false;
}

// Example: fields {a, b,c, say "hi"} give a,"b,c","say ""hi""". A field without comma, quote, CR
// or LF is written unquoted.
std::string CsvLine(std::span<const std::string> fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += ',';
    const std::string& field = fields[i];
    if (field.find_first_of(",\"\r\n") == std::string::npos) {
      line += field;
      continue;
    }
    line += '"';
    for (const char c : field) {
      if (c == '"') line += '"';
      line += c;
    }
    line += '"';
  }
  return line;
}

ReviewStore::ReviewStore() {
  // An empty name: a temporary database of this connection alone, on disk once its cache is
  // full, deleted when it closes.
  if (sqlite3_open_v2("", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    Fail("cannot open a temporary database for the review");
    return;
  }
  // Nothing here must survive a crash: no journal, no syncs, and a small cache.
  if (!Execute("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-4096; "
               "PRAGMA temp_store=FILE"))
    return;
  // Builds a matching CREATE and INSERT per list. Example: for kUnmatched, list1 gets id, then c0
  // TEXT, c1 TEXT, c2 INTEGER, c3 TEXT, c4 TEXT, and the INSERT has NULL and five placeholders.
  // The NULL id lets SQLite assign increasing ids, the insertion order.
  for (int l = 0; l < kReviewListCount; ++l) {
    const auto list = static_cast<ReviewList>(l);
    const std::size_t columns = ReviewColumns(list).size();
    std::string create = "CREATE TABLE " + TableName(list) + "(id INTEGER PRIMARY KEY";
    std::string insert = "INSERT INTO " + TableName(list) + " VALUES(NULL";
    for (std::size_t c = 0; c < columns; ++c) {
      create += ", " + ColumnName(static_cast<int>(c)) +
                (IsNumberColumn(list, static_cast<int>(c)) ? " INTEGER" : " TEXT");
      insert += ", ?";
    }
    create += ")";
    insert += ")";
    if (!Execute(create.c_str())) return;
    sqlite3_stmt* statement = nullptr;
    // Statements are pushed in list order, so inserts_[list] finds each one. A failure partway
    // leaves fewer, but status_ is then set and Add returns before indexing.
    if (sqlite3_prepare_v3(db_, insert.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement,
                           nullptr) != SQLITE_OK) {
      Fail("cannot prepare the review's lists");
      return;
    }
    inserts_.push_back(statement);
  }
}

// Statements are finalized before the connection is closed.
ReviewStore::~ReviewStore() {
  for (sqlite3_stmt* statement : inserts_)
    sqlite3_finalize(statement);
  sqlite3_close_v2(db_);
}

void ReviewStore::Fail(std::string_view what) {
  if (!status_.ok()) return;  // the first failure says why
  std::string message(what);
  // db_ can be null when the open failed without a handle; the message then has no SQLite detail.
  if (db_ != nullptr) {
    message += ": ";
    message += sqlite3_errmsg(db_);
  }
  status_ = util::Status::Error(util::Status::kGeneralFailure, std::move(message));
}

bool ReviewStore::Execute(const char* sql) {
  if (!status_.ok()) return false;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
    Fail("the review's temporary database failed");
    return false;
  }
  return true;
}

void ReviewStore::Settle() {
  if (!inTransaction_) return;
  // The flag is cleared before committing. If COMMIT fails, Execute records it and status_ blocks
  // any further use.
  inTransaction_ = false;
  rowsInTransaction_ = 0;
  Execute("COMMIT");
}

void ReviewStore::Add(ReviewList list, std::span<const ReviewCell> cells) {
  // Rows after a failure are dropped.
  if (!status_.ok()) return;
  if (!inTransaction_) {
    if (!Execute("BEGIN")) return;
    inTransaction_ = true;
  }
  sqlite3_stmt* insert = inserts_[static_cast<std::size_t>(list)];
  const std::size_t columns = ReviewColumns(list).size();
  for (std::size_t c = 0; c < columns; ++c) {
    const int at = static_cast<int>(c) + 1;
    // Missing trailing cells and monostate bind NULL; cells beyond the list's columns are ignored.
    if (c >= cells.size() || std::holds_alternative<std::monostate>(cells[c])) {
      sqlite3_bind_null(insert, at);
    } else if (const auto* number = std::get_if<std::int64_t>(&cells[c])) {
      sqlite3_bind_int64(insert, at, *number);
    } else {
      const std::string& text = std::get<std::string>(cells[c]);
      // SQLITE_STATIC means SQLite does not copy the text. The caller's cells outlive the step
      // below, and the bindings are cleared right after it.
      sqlite3_bind_text64(insert, at, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
    }
  }
  const int step = sqlite3_step(insert);
  // Reset and clear run before the result is checked, so even a failed insert leaves the statement
  // reusable and holding no pointer into the caller's cells.
  sqlite3_reset(insert);
  sqlite3_clear_bindings(insert);
  if (step != SQLITE_DONE) {
    Fail("a row could not be kept for the review");
    return;
  }
  // Example: the 4096th row of a transaction commits it; the next Add begins another.
  if (++rowsInTransaction_ >= kRowsPerTransaction) Settle();
}

// ?1 is the table filter; Rows appends ?2 and ?3. The count form returns before ORDER BY, since
// order cannot change a count.
std::string ReviewStore::Query(ReviewList list, const ReviewView& view, bool count) {
  const int columns = static_cast<int>(ReviewColumns(list).size());
  std::string sql = "SELECT ";
  if (count) {
    sql += "count(*)";
  } else {
    for (int c = 0; c < columns; ++c)
      sql += (c > 0 ? ", " : "") + ColumnName(c);
  }
  sql += " FROM " + TableName(list);
  if (!view.table.empty()) sql += " WHERE c0 = ?1";
  if (count) return sql;
  const std::string direction = view.descending ? " DESC" : "";
  // A sortColumn of 1 up to the last column sorts with an index. Column 0 sorts by table without
  // one. Anything else, -1 or out of range, keeps insertion order. The id tie-break, in the same
  // direction, gives equal values a fixed order, so consecutive pages neither overlap nor skip
  // rows.
  if (view.sortColumn > 0 && view.sortColumn < columns) {
    // An index per sorted column, made when first sorted by: a page deep in a long list is
    // then read in order instead of sorting the whole list again.
    const std::string column = ColumnName(view.sortColumn);
    const std::string index = "CREATE INDEX IF NOT EXISTS " + TableName(list) + "_" + column +
                              " ON " + TableName(list) + "(" + column + ", id)";
    Execute(index.c_str());
    sql += " ORDER BY " + column + direction + ", id" + direction;
  } else if (view.sortColumn == 0) {
    sql += " ORDER BY c0" + direction + ", id" + direction;
  } else {
    sql += " ORDER BY id" + direction;
  }
  return sql;
}

std::int64_t ReviewStore::Count(ReviewList list, const ReviewView& view) {
  // Any open transaction is committed first, as in Rows and WriteCsv.
  Settle();
  if (!status_.ok()) return 0;
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db_, Query(list, view, true).c_str(), -1, &statement, nullptr) !=
      SQLITE_OK) {
    Fail("the review's lists could not be read");
    return 0;
  }
  // Bound only when filtering, matching the WHERE that Query adds.
  if (!view.table.empty())
    sqlite3_bind_text64(statement, 1, view.table.data(), view.table.size(), SQLITE_STATIC,
                        SQLITE_UTF8);
  std::int64_t count = 0;
  if (sqlite3_step(statement) == SQLITE_ROW) {
    count = sqlite3_column_int64(statement, 0);
  } else {
    Fail("the review's lists could not be read");
  }
  sqlite3_finalize(statement);
  return count;
}

namespace {

// Steps through a query's rows, each as texts.
template <class Take>
bool EachRow(sqlite3_stmt* statement, int columns, Take&& take) {
  // One row buffer is reused for every row, so take must copy what it keeps (Rows does). Each cell
  // is read as text: NULL becomes empty, numbers come back as decimal text.
  std::vector<std::string> row(static_cast<std::size_t>(columns));
  for (;;) {
    const int step = sqlite3_step(statement);
    if (step == SQLITE_DONE) return true;
    if (step != SQLITE_ROW) return false;
    for (int c = 0; c < columns; ++c) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
      row[static_cast<std::size_t>(c)].assign(
          text == nullptr ? "" : text,
          static_cast<std::size_t>(sqlite3_column_bytes(statement, c)));
    }
    // take returning false ends the walk early and still counts as success.
    if (!take(row)) return true;
  }
}

}  // namespace

std::vector<std::vector<std::string>> ReviewStore::Rows(ReviewList list, const ReviewView& view,
                                                        std::int64_t offset, int limit) {
  Settle();
  std::vector<std::vector<std::string>> rows;
  // A limit of zero or less returns nothing without querying.
  if (!status_.ok() || limit <= 0) return rows;
  const std::string sql = Query(list, view, false) + " LIMIT ?2 OFFSET ?3";
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    Fail("the review's lists could not be read");
    return rows;
  }
  if (!view.table.empty())
    sqlite3_bind_text64(statement, 1, view.table.data(), view.table.size(), SQLITE_STATIC,
                        SQLITE_UTF8);
  // Example: limit 100 and offset 200 give the view's rows 201 to 300.
  sqlite3_bind_int(statement, 2, limit);
  sqlite3_bind_int64(statement, 3, offset);
  const int columns = static_cast<int>(ReviewColumns(list).size());
  if (!EachRow(statement, columns, [&rows](const std::vector<std::string>& row) {
        rows.push_back(row);
        return true;
      }))
    Fail("the review's lists could not be read");
  sqlite3_finalize(statement);
  return rows;
}

util::Status ReviewStore::WriteCsv(ReviewList list, const ReviewView& view,
                                   const std::string& path) {
  Settle();
  if (!status_.ok()) return status_;
  util::OutputFile file;
  std::string why;
  if (!file.Open(path, why)) return util::Status::Error(EIO, path + ": " + why);
  // Always returns true, so EachRow never stops early here.
  const auto write = [&file](const std::string& line) {
    file.Write(line);
    file.Write("\r\n");
    return true;
  };
  const std::span<const std::string_view> headings = ReviewColumns(list);
  write(CsvLine(std::vector<std::string>(headings.begin(), headings.end())));
  sqlite3_stmt* statement = nullptr;
  bool read = sqlite3_prepare_v2(db_, Query(list, view, false).c_str(), -1, &statement, nullptr) ==
              SQLITE_OK;
  if (read) {
    if (!view.table.empty())
      sqlite3_bind_text64(statement, 1, view.table.data(), view.table.size(), SQLITE_STATIC,
                          SQLITE_UTF8);
    read = EachRow(statement, static_cast<int>(headings.size()),
                   [&write](const std::vector<std::string>& row) { return write(CsvLine(row)); });
  }
  // The message is taken before finalize, itself a call on the connection. A read failure here is
  // returned, not kept in status_, so the store stays usable.
  const std::string readError = read ? std::string() : sqlite3_errmsg(db_);
  sqlite3_finalize(statement);
  if (!read) {
    // Nothing of a list read in part is put in place.
    file.Discard();
    return util::Status::Error(util::Status::kGeneralFailure, path + ": " + readError);
  }
  // Only a list read to its end is put in place.
  if (!file.Commit(why)) return util::Status::Error(EIO, path + ": " + why);
  return util::Status::Ok();
}

}  // namespace wl::review
