/*
 * Forwards most calls of a Database to the shared Connection it holds and adds two operations of
 * its own. Execute runs a batch of SQL in a transaction of its own. CountRows reads a count
 * through a prepared statement. Both hold the connection's lock for their whole run, so they
 * cannot interleave with other users of the same connection. The destructor flushes pending rows
 * and discards the result, since a destructor has no way to report it.
 */
#include "platform/dao/database.h"

#include <sqlite3.h>

#include <string>
#include <utility>

#include "platform/dao/connection.h"
#include "platform/dao/errors.h"
#include "platform/dao/query_def.h"
#include "platform/dao/sqlite_handles.h"

namespace wl::dao {

Database::Database(std::shared_ptr<Connection> connection) : connection_(std::move(connection)) {}

Database::~Database() {
  (void)connection_->Flush();
}

const std::string& Database::Name() const {
  return connection_->Path();
}

bool Database::Updatable() const {
  return !connection_->ReadOnly();
}

Result<std::shared_ptr<QueryDef>> Database::CreateQueryDef(std::string_view name,
                                                           std::string_view sql) {
  // A named query would be kept in the file; the layer only makes temporary ones.
  if (!name.empty()) return errors::NotSupported();
  return std::make_shared<QueryDef>(connection_, std::string(sql));
}

Status Database::Execute(std::string_view sql) {
  // Checked before the lock is taken, so a read-only database fails at once with kReadOnly and
  // never waits.
  if (connection_->ReadOnly()) return errors::ReadOnly();
  auto lock = connection_->Lock();
  // Pending rows are made writable and committed first, so the BEGIN below starts with no
  // transaction open and the batch never mixes with rows stored earlier.
  if (Status status = connection_->PrepareForWritingLocked(); !status.ok()) return status;
  if (Status status = connection_->CommitLocked(); !status.ok()) return status;
  sqlite3* db = connection_->Handle();
  // BEGIN IMMEDIATE takes the write lock up front, so a busy file fails here rather than partway
  // through the batch.
  if (const int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
      rc != SQLITE_OK) {
    return errors::FromSqlite(db, rc);
  }
  const std::string text(sql);
  if (const int rc = sqlite3_exec(db, text.c_str(), nullptr, nullptr, nullptr); rc != SQLITE_OK) {
    // The failure is read before ROLLBACK, because the rollback would replace the connection's
    // error code and message; the rollback's own result is ignored.
    Status failure = errors::FromSqlite(db, rc);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return failure;
  }
  if (const int rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr); rc != SQLITE_OK) {
    // A failed COMMIT can leave the transaction open, so it is rolled back the same way before the
    // failure is returned.
    Status failure = errors::FromSqlite(db, rc);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return failure;
  }
  return Status::Ok();
}

namespace {

// An identifier between double quotes, a quote inside doubled.
std::string QuotedName(std::string_view name) {
  // Doubling each quote keeps the name one identifier: the name x"y becomes "x""y".
  std::string quoted = "\"";
  for (const char c : name) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + '"';
}

}  // namespace

Result<std::int64_t> Database::CountRows(std::string_view table) {
  return CountRows(table, {}, {});
}

Result<std::int64_t> Database::CountRows(std::string_view table, std::string_view column,
                                         std::string_view value) {
  std::string sql = "SELECT count(*) FROM " + QuotedName(table);
  // Only the value is bound as ?1. CountRows("t") alone gives SELECT count(*) FROM "t", with no
  // WHERE clause.
  if (!column.empty()) sql += " WHERE " + QuotedName(column) + " = ?1";
  auto lock = connection_->Lock();
  sqlite3* db = connection_->Handle();
  sqlite3_stmt* raw = nullptr;
  if (const int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr); rc != SQLITE_OK) {
    // On failure raw may be null, and sqlite3_finalize on null does nothing.
    sqlite3_finalize(raw);
    return errors::FromSqlite(db, rc);
  }
  const StatementHandle statement(raw);
  if (!column.empty()) {
    // SQLITE_TRANSIENT has SQLite copy the bytes, so value need not outlive the call; the explicit
    // length means value needs no terminating NUL.
    sqlite3_bind_text(raw, 1, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  }
  // A count query yields exactly one row, so anything but SQLITE_ROW is reported as the failure.
  if (const int rc = sqlite3_step(raw); rc != SQLITE_ROW) return errors::FromSqlite(db, rc);
  return static_cast<std::int64_t>(sqlite3_column_int64(raw, 0));
}

Status Database::PrepareForWriting() {
  return connection_->PrepareForWriting();
}

Status Database::Flush() {
  return connection_->Flush();
}

WriteProgress Database::Progress() const {
  return connection_->Progress();
}

}  // namespace wl::dao
