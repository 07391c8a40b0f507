/*
 * Thin wrappers put each handle SQLite returns straight into the owning types, so a handle
 * returned alongside a failure is still closed or finalised. Two helpers quote identifiers and
 * read column text.
 */
#include "platform/dao/sqlite_handles.h"

#include <sqlite3.h>

namespace wl::dao {

void CloseDeleter::operator()(sqlite3* db) const {
  sqlite3_close_v2(db);
}

void FinalizeDeleter::operator()(sqlite3_stmt* statement) const {
  sqlite3_finalize(statement);
}

int OpenDatabase(const std::string& name, int flags, DatabaseHandle& db) {
  sqlite3* opened = nullptr;
  const int rc = sqlite3_open_v2(name.c_str(), &opened, flags, nullptr);
  db.reset(opened);
  return rc;
}

int PrepareStatement(sqlite3* db, std::string_view sql, unsigned flags, StatementHandle& statement,
                     const char** tail) {
  sqlite3_stmt* prepared = nullptr;
  const int rc =
      sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), flags, &prepared, tail);
  statement.reset(prepared);
  return rc;
}

std::string QuotedIdentifier(std::string_view name) {
  std::string quoted = "\"";
  for (const char c : name) {
    quoted.push_back(c);
    // A name like a"b becomes "a""b".
    if (c == '"') quoted.push_back('"');
  }
  quoted.push_back('"');
  return quoted;
}

std::string ColumnText(sqlite3_stmt* statement, int column) {
  const unsigned char* text = sqlite3_column_text(statement, column);
  // SQL NULL gives a null pointer and hence an empty string; the text is read up to its first NUL
  // byte.
  return text != nullptr ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

}  // namespace wl::dao
