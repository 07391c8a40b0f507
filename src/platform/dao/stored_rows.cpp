#include "platform/dao/stored_rows.h"

#include <sqlite3.h>

#include <string>
#include <string_view>
#include <utility>

#include "platform/dao/column.h"
#include "platform/dao/connection.h"
#include "platform/dao/errors.h"
#include "platform/dao/recordset.h"
#include "platform/dao/sqlite_handles.h"

namespace wl::dao {
namespace {

// Binds a pending cell as the record set's INSERT binds it, so that the comparison sees the
// value the INSERT would have stored.
void BindCell(sqlite3_stmt* statement, int index, const Cell& cell) {
  switch (cell.kind) {
    case Cell::Kind::kNull:
      sqlite3_bind_null(statement, index);
      break;
    case Cell::Kind::kText:
      sqlite3_bind_text(statement, index, cell.text.data(), static_cast<int>(cell.text.size()),
                        SQLITE_STATIC);
      break;
    case Cell::Kind::kReal:
      sqlite3_bind_double(statement, index, cell.real);
      break;
    case Cell::Kind::kInteger:
      sqlite3_bind_int64(statement, index, cell.integer);
      break;
  }
}

// The names of the columns of the table's first unique index that is not partial; empty
// when it has none.
Result<std::vector<std::string>> UniqueKeyColumns(sqlite3* db, const std::string& table) {
  StatementHandle indexes;
  if (int rc = PrepareStatement(
          db, "SELECT name FROM pragma_index_list(?1) WHERE \"unique\" AND NOT partial", 0,
          indexes);
      rc != SQLITE_OK) {
    return errors::FromSqlite(db, rc);
  }
  sqlite3_bind_text(indexes.get(), 1, table.c_str(), -1, SQLITE_TRANSIENT);
  const int step = sqlite3_step(indexes.get());
  if (step == SQLITE_DONE) return std::vector<std::string>();
  if (step != SQLITE_ROW) return errors::FromSqlite(db, step);
  const std::string index = ColumnText(indexes.get(), 0);

  StatementHandle info;
  if (int rc = PrepareStatement(
          db, "SELECT name FROM pragma_index_info(?1) WHERE name IS NOT NULL ORDER BY seqno", 0,
          info);
      rc != SQLITE_OK) {
    return errors::FromSqlite(db, rc);
  }
  sqlite3_bind_text(info.get(), 1, index.c_str(), -1, SQLITE_TRANSIENT);
  std::vector<std::string> names;
  int rc = SQLITE_OK;
  while ((rc = sqlite3_step(info.get())) == SQLITE_ROW)
    names.push_back(ColumnText(info.get(), 0));
  if (rc != SQLITE_DONE) return errors::FromSqlite(db, rc);
  return names;
}

// Parameters of the lookup: ?1 the mark; for the column at ordinal i, its value and whether
// it is left out of the comparison.
int ValueParameter(std::size_t ordinal) {
  return static_cast<int>(2 + 2 * ordinal);
}
int SkipParameter(std::size_t ordinal) {
  return static_cast<int>(3 + 2 * ordinal);
}

}  // namespace

StoredRows::StoredRows(Recordset& rows) : rows_(rows), connection_(rows.connection_) {}

StoredRows::~StoredRows() {
  auto lock = connection_->Lock();
  lookup_.reset();
}

Status StoredRows::Mark() {
  auto lock = connection_->Lock();
  sqlite3* db = connection_->Handle();
  StatementHandle highest;
  const std::string sql = "SELECT coalesce(max(rowid), 0) FROM " + QuotedIdentifier(rows_.table_);
  if (int rc = PrepareStatement(db, sql, 0, highest); rc != SQLITE_OK) {
    return errors::FromSqlite(db, rc);
  }
  if (int rc = sqlite3_step(highest.get()); rc != SQLITE_ROW) return errors::FromSqlite(db, rc);
  highest_ = sqlite3_column_int64(highest.get(), 0);
  marked_ = true;
  return Status::Ok();
}

// REQUIRES: the connection's lock held.
Status StoredRows::PrepareLookup() {
  sqlite3* db = connection_->Handle();
  auto key = UniqueKeyColumns(db, rows_.table_);
  if (!key.ok()) return key.status();

  // The key's own comparison (its collation) lets the lookup go through its index; the exact
  // comparison of every column then picks the rows that hold the very same values.
  std::string sql = "SELECT rowid FROM " + QuotedIdentifier(rows_.table_) + " WHERE rowid <= ?1";
  for (const std::string& name : *key) {
    for (std::size_t i = 0; i < rows_.columns_.size(); ++i) {
      if (rows_.columns_[i].name != name) continue;
      sql += " AND " + QuotedIdentifier(name) + " = ?" + std::to_string(ValueParameter(i));
    }
  }
  for (std::size_t i = 0; i < rows_.columns_.size(); ++i) {
    sql += " AND (" + QuotedIdentifier(rows_.columns_[i].name) + " IS ?" +
           std::to_string(ValueParameter(i)) + " COLLATE BINARY OR ?" +
           std::to_string(SkipParameter(i)) + ")";
  }
  sql += " ORDER BY rowid";
  if (int rc = PrepareStatement(db, sql, SQLITE_PREPARE_PERSISTENT, lookup_); rc != SQLITE_OK) {
    return errors::FromSqlite(db, rc);
  }
  return Status::Ok();
}

Result<bool> StoredRows::ClaimPendingRow(std::span<const int> notCompared) {
  if (!marked_ || !rows_.editing_) return false;
  auto lock = connection_->Lock();
  if (lookup_ == nullptr) {
    if (Status prepared = PrepareLookup(); !prepared.ok()) return prepared;
  }
  sqlite3_stmt* lookup = lookup_.get();
  sqlite3_bind_int64(lookup, 1, highest_);
  for (std::size_t i = 0; i < rows_.pending_.size(); ++i) {
    BindCell(lookup, ValueParameter(i), rows_.pending_[i]);
    sqlite3_bind_int(lookup, SkipParameter(i), 0);
  }
  for (const int ordinal : notCompared) {
    if (ordinal >= 0 && static_cast<std::size_t>(ordinal) < rows_.pending_.size())
      sqlite3_bind_int(lookup, SkipParameter(static_cast<std::size_t>(ordinal)), 1);
  }
  bool claimed = false;
  int rc = SQLITE_OK;
  while (!claimed && (rc = sqlite3_step(lookup)) == SQLITE_ROW) {
    claimed = claimed_.insert(sqlite3_column_int64(lookup, 0)).second;
  }
  const int reset = sqlite3_reset(lookup);
  // The texts were bound where they lie in the pending row; nothing may read them later.
  sqlite3_clear_bindings(lookup);
  if (!claimed && rc != SQLITE_DONE) {
    return errors::FromSqlite(connection_->Handle(), reset != SQLITE_OK ? reset : rc);
  }
  return claimed;
}

}  // namespace wl::dao
