#include "platform/dao/recordset.h"

#include <sqlite3.h>

#include <utility>

#include "platform/dao/column.h"
#include "platform/dao/connection.h"
#include "platform/dao/errors.h"
#include "util/text.h"

namespace wl::dao {

Result<Field&> FieldCollection::Item(int ordinal) {
  if (ordinal < 0 || ordinal >= Count()) return errors::ItemNotFound();
  return *fields_[static_cast<std::size_t>(ordinal)];
}

Result<Field&> FieldCollection::Item(std::string_view name) {
  for (const auto& field : fields_) {
    if (util::EqualsIgnoringCase(field->Name(), name)) return *field;
  }
  return errors::ItemNotFound();
}

Recordset::Recordset(std::shared_ptr<Connection> connection, std::string table,
                     std::vector<Column> columns, StatementHandle insert)
    : connection_(std::move(connection)),
      table_(std::move(table)),
      columns_(std::move(columns)),
      pending_(columns_.size()),
      insert_(std::move(insert)) {
  fields_.fields_.reserve(columns_.size());
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    fields_.fields_.push_back(std::unique_ptr<Field>(new Field(this, static_cast<int>(i))));
  }
}

Recordset::~Recordset() {
  // The committing thread may be using the connection: the statement goes under its lock.
  auto lock = connection_->Lock();
  insert_.reset();
}

Status Recordset::AddNew() {
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    const Cell& initial = columns_[i].initial;
    Cell& cell = pending_[i];
    cell.kind = initial.kind;
    cell.real = initial.real;
    cell.integer = initial.integer;
    if (initial.kind == Cell::Kind::kText) cell.text.assign(initial.text);
  }
  editing_ = true;
  return Status::Ok();
}

Status Recordset::Update() {
  if (!editing_) return errors::UpdateWithoutAddNew();
  auto lock = connection_->Lock();
  if (Status status = connection_->BeginRowLocked(); !status.ok()) return status;
  for (std::size_t i = 0; i < pending_.size(); ++i) {
    const Cell& cell = pending_[i];
    const int index = static_cast<int>(i) + 1;
    // The cells outlive the step, so SQLite may read the texts where they are.
    switch (cell.kind) {
      case Cell::Kind::kNull:
        sqlite3_bind_null(insert_.get(), index);
        break;
      case Cell::Kind::kText:
        sqlite3_bind_text(insert_.get(), index, cell.text.data(),
                          static_cast<int>(cell.text.size()), SQLITE_STATIC);
        break;
      case Cell::Kind::kReal:
        sqlite3_bind_double(insert_.get(), index, cell.real);
        break;
      case Cell::Kind::kInteger:
        sqlite3_bind_int64(insert_.get(), index, cell.integer);
        break;
    }
  }
  // An INSERT refused by a constraint is backed out on its own (SQLite's ABORT); the rows
  // before it stay in the open transaction. Other failures may cost the transaction.
  const int step = sqlite3_step(insert_.get());
  const int reset = sqlite3_reset(insert_.get());
  if (step != SQLITE_DONE) {
    const int rc = reset != SQLITE_OK ? reset : step;
    return connection_->StatementFailedLocked(rc, errors::FromSqlite(connection_->Handle(), rc));
  }
  connection_->RowStoredLocked();
  editing_ = false;
  return Status::Ok();
}

}  // namespace wl::dao
