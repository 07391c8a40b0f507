/*
 * Opens a dynaset that only adds rows. It prepares the query without running it and checks that it
 * is one SELECT whose columns all come, without repeats, from one table of the main database. It
 * then reads that table's declared types, defaults and hidden flags, and evaluates each default
 * once into the column's initial cell. Finally it builds one persistent INSERT whose parameters
 * ?1..?n follow the query's column order, and hands it to the Recordset. The connection's lock is
 * held throughout, so every statement here is prepared and finalised under it.
 */
#include "platform/dao/query_def.h"

#include <sqlite3.h>

#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "platform/dao/column.h"
#include "platform/dao/connection.h"
#include "platform/dao/errors.h"
#include "platform/dao/recordset.h"
#include "platform/dao/sqlite_handles.h"
#include "platform/dao/value_coercion.h"

namespace wl::dao {
namespace {

// The failure of preparing the query, worded as Jet words it.
Status QueryFailure(sqlite3* db, int rc, std::string_view sql) {
  // rfind at position 0 is a starts-with test; for "no such table: T" the text after the prefix,
  // T, becomes the error's table name.
  const std::string_view message = sqlite3_errmsg(db);
  constexpr std::string_view kNoTable = "no such table: ";
  constexpr std::string_view kNoColumn = "no such column: ";
  if (message.rfind(kNoTable, 0) == 0)
    return errors::TableNotFound(message.substr(kNoTable.size()));
  if (message.rfind(kNoColumn, 0) == 0) return errors::TooFewParameters();
  // Only the primary code in the low byte is compared, so extended codes whose primary code is
  // SQLITE_ERROR also count as syntax errors; others, such as SQLITE_BUSY, take the generic
  // mapping.
  if ((rc & 0xff) == SQLITE_ERROR) return errors::SyntaxError(sql, message);
  return errors::FromSqlite(db, rc);
}

// A column's default as the pending row starts with it, converted to the column's type where
// it can be. Defaults are read once, when the record set opens.
Status ReadDefault(sqlite3* db, const std::string& expression, Column& column) {
  StatementHandle stmt;
  // The stored default is evaluated as an SQL expression: a default 'abc' yields the text abc,
  // (1+2) the integer 3.
  const std::string sql = "SELECT " + expression;
  if (int rc = PrepareStatement(db, sql, 0, stmt); rc != SQLITE_OK) {
    return errors::FromSqlite(db, rc);
  }
  if (int rc = sqlite3_step(stmt.get()); rc != SQLITE_ROW) return errors::FromSqlite(db, rc);
  Cell raw;
  Value value;
  switch (sqlite3_column_type(stmt.get(), 0)) {
    case SQLITE_INTEGER:
      raw.SetInteger(sqlite3_column_int64(stmt.get(), 0));
      value = static_cast<double>(raw.integer);
      break;
    case SQLITE_FLOAT:
      raw.SetReal(sqlite3_column_double(stmt.get(), 0));
      value = raw.real;
      break;
    // A NULL default returns without touching column.initial.
    case SQLITE_NULL:
      return Status::Ok();
    default:
      raw.SetText(ColumnText(stmt.get(), 0));
      value = raw.text;
      break;
  }
  // When StoreValue refuses the conversion (say a text default on a LONG column), the raw SQLite
  // value is kept, so the pending row still starts with the default.
  if (!StoreValue(column, ValueView(value), column.initial).ok()) column.initial = raw;
  return Status::Ok();
}

}  // namespace

QueryDef::QueryDef(std::shared_ptr<Connection> connection, std::string sql)
    : connection_(std::move(connection)), sql_(std::move(sql)) {}

Result<std::shared_ptr<Recordset>> QueryDef::OpenRecordset(int type) {
  if (type != kOpenDynaset) return errors::InvalidArgument();
  // Taken first, so that the statements below are finalised while it is still held.
  auto lock = connection_->Lock();
  sqlite3* db = connection_->Handle();

  // The query is prepared to learn its columns, never run.
  StatementHandle query;
  const char* tail = nullptr;
  // tail receives where the first statement ends, so trailing statements can be refused below.
  if (int rc = PrepareStatement(db, sql_, 0, query, &tail); rc != SQLITE_OK) {
    return QueryFailure(db, rc, sql_);
  }
  // A null statement means the text held no statement, zero columns means it is not a SELECT, and
  // anything but blanks and semicolons after the first statement means a second one, as in "select
  // * from T; delete from T".
  if (query.get() == nullptr || sqlite3_column_count(query.get()) == 0 ||
      std::string_view(tail).find_first_not_of(" \t\r\n;") != std::string_view::npos) {
    return errors::SyntaxError(sql_, "expected one SELECT statement");
  }
  // Checked after the syntax, so a bad query reports its own error first.
  if (connection_->ReadOnly()) return errors::ReadOnly();

  // Rows can be added only when every column is a column of one and the same table.
  const int count = sqlite3_column_count(query.get());
  std::string table;
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    // These calls need SQLite built with column metadata; they answer null for a computed column
    // such as count(*) or a+1, which makes the result read-only.
    const char* database = sqlite3_column_database_name(query.get(), i);
    const char* originTable = sqlite3_column_table_name(query.get(), i);
    const char* origin = sqlite3_column_origin_name(query.get(), i);
    if (database == nullptr || originTable == nullptr || origin == nullptr ||
        std::string_view(database) != "main" || (i > 0 && table != originTable)) {
      return errors::ReadOnly();
    }
    table = originTable;
    // A column selected twice, as in "select a, a from T", would need two values for one INSERT
    // column.
    for (const auto& name : names) {
      if (name == origin) return errors::ReadOnly();
    }
    names.emplace_back(origin);
  }

  // Types, defaults and hidden (generated) columns, from the table itself.
  StatementHandle info;
  // hidden is nonzero for generated columns, which an INSERT cannot fill.
  const std::string infoSql = "SELECT name, type, dflt_value, hidden FROM pragma_table_xinfo(?1)";
  if (int rc = PrepareStatement(db, infoSql, 0, info); rc != SQLITE_OK) {
    return errors::FromSqlite(db, rc);
  }
  // SQLITE_TRANSIENT makes SQLite copy the name, so `table` may change later.
  sqlite3_bind_text(info.get(), 1, table.c_str(), -1, SQLITE_TRANSIENT);
  std::vector<Column> columns(names.size());
  std::vector<std::string> defaults(names.size());
  std::vector<bool> found(names.size(), false);
  int rc = SQLITE_OK;
  while ((rc = sqlite3_step(info.get())) == SQLITE_ROW) {
    const std::string name = ColumnText(info.get(), 0);
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] != name) continue;
      if (sqlite3_column_int(info.get(), 3) != 0) return errors::ReadOnly();
      columns[i].name = name;
      columns[i].type = TypeOfDeclaration(ColumnText(info.get(), 1), columns[i].size);
      // A NULL dflt_value means no default; an empty default text is likewise skipped below.
      if (sqlite3_column_type(info.get(), 2) != SQLITE_NULL)
        defaults[i] = ColumnText(info.get(), 2);
      found[i] = true;
    }
  }
  if (rc != SQLITE_DONE) return errors::FromSqlite(db, rc);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!found[i]) return errors::ReadOnly();
    if (!defaults[i].empty()) {
      if (Status status = ReadDefault(db, defaults[i], columns[i]); !status.ok()) return status;
    }
  }

  // For table T with columns a and b this builds INSERT INTO "T" ("a", "b") VALUES (?1, ?2);
  // Update binds pending cell i to parameter i + 1.
  std::string insertSql = "INSERT INTO " + QuotedIdentifier(table) + " (";
  std::string values = ") VALUES (";
  for (std::size_t i = 0; i < names.size(); ++i) {
    insertSql += (i > 0 ? ", " : "") + QuotedIdentifier(names[i]);
    values += (i > 0 ? ", ?" : "?") + std::to_string(i + 1);
  }
  insertSql += values + ")";
  StatementHandle insert;
  // SQLITE_PREPARE_PERSISTENT tells SQLite the statement will be reused for many rows.
  if (int prepare = PrepareStatement(db, insertSql, SQLITE_PREPARE_PERSISTENT, insert);
      prepare != SQLITE_OK) {
    return errors::FromSqlite(db, prepare);
  }
  // The Recordset constructor is private and QueryDef is its friend, so the object is built with
  // new rather than make_shared.
  return std::shared_ptr<Recordset>(
      new Recordset(connection_, table, std::move(columns), std::move(insert)));
}

}  // namespace wl::dao
