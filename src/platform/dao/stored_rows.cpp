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

// The lookup's parameter of the pending value of the column at `ordinal`.
int ValueParameter(std::size_t ordinal) {
  return static_cast<int>(1 + ordinal);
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

  // The key's own comparison (its collation) finds the one row through its index, as the
  // index found it when it refused the row; each column's exact comparison then says whether
  // that row holds the very same value. Result column 0 is the rowid, column 1 + i the
  // comparison of the column at ordinal i.
  std::string where;
  for (const std::string& name : *key) {
    for (std::size_t i = 0; i < rows_.columns_.size(); ++i) {
      if (rows_.columns_[i].name != name) continue;
      where += (where.empty() ? " WHERE " : " AND ") + QuotedIdentifier(name) + " = ?" +
               std::to_string(ValueParameter(i));
    }
  }
  keyed_ = !where.empty();
  if (!keyed_) return Status::Ok();
  std::string sql = "SELECT rowid";
  for (std::size_t i = 0; i < rows_.columns_.size(); ++i) {
    sql += ", " + QuotedIdentifier(rows_.columns_[i].name) + " IS ?" +
           std::to_string(ValueParameter(i)) + " COLLATE BINARY";
  }
  sql += " FROM " + QuotedIdentifier(rows_.table_) + where + " ORDER BY rowid";
  if (int rc = PrepareStatement(db, sql, SQLITE_PREPARE_PERSISTENT, lookup_); rc != SQLITE_OK) {
    return errors::FromSqlite(db, rc);
  }
  return Status::Ok();
}

Status StoredRows::MatchPendingRow(std::span<const int> notCompared, bool claim, Match& match) {
  match.found = false;
  match.claimed = false;
  match.differing.clear();
  if (!rows_.editing_) return Status::Ok();
  auto lock = connection_->Lock();
  if (!prepared_) {
    if (Status prepared = PrepareLookup(); !prepared.ok()) return prepared;
    prepared_ = true;
  }
  if (!keyed_) return Status::Ok();
  sqlite3_stmt* lookup = lookup_.get();
  const std::size_t columns = rows_.pending_.size();
  for (std::size_t i = 0; i < columns; ++i)
    BindCell(lookup, ValueParameter(i), rows_.pending_[i]);
  const auto compared = [&](std::size_t ordinal) {
    for (const int left : notCompared) {
      if (left >= 0 && static_cast<std::size_t>(left) == ordinal) return false;
    }
    return true;
  };
  // A unique key finds one row; should it find more (a key that lets several through), the
  // first in rowid order is the one compared, and any equal one up to the mark may be claimed.
  int rc = SQLITE_OK;
  std::vector<int>& differing = match.differing;
  while (!match.claimed && (rc = sqlite3_step(lookup)) == SQLITE_ROW) {
    const std::int64_t rowid = sqlite3_column_int64(lookup, 0);
    const std::size_t firstOfRow = differing.size();
    for (std::size_t i = 0; i < columns; ++i) {
      if (sqlite3_column_int(lookup, static_cast<int>(1 + i)) == 0 && compared(i))
        differing.push_back(static_cast<int>(i));
    }
    const bool same = differing.size() == firstOfRow;
    if (claim && marked_ && same && rowid <= highest_ && claimed_.insert(rowid).second) {
      match.claimed = true;
    }
    // Only the first row's differences are kept.
    if (match.found) differing.resize(firstOfRow);
    match.found = true;
  }
  const int reset = sqlite3_reset(lookup);
  // The texts were bound where they lie in the pending row; nothing may read them later.
  sqlite3_clear_bindings(lookup);
  if (match.claimed) {
    differing.clear();
    return Status::Ok();
  }
  if (rc != SQLITE_DONE) {
    match.found = false;
    differing.clear();
    return errors::FromSqlite(connection_->Handle(), reset != SQLITE_OK ? reset : rc);
  }
  return Status::Ok();
}

}  // namespace wl::dao
