#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dao/field.h"
#include "platform/dao/sqlite_handles.h"
#include "platform/dao/status.h"

namespace wl::dao {

class Connection;
struct Column;
struct Cell;

// The fields of a record set, in the order of the query's columns.
class FieldCollection {
 public:
  int Count() const { return static_cast<int>(fields_.size()); }
  // kItemNotFound for an ordinal without a column or an unknown name (letter case ignored).
  Result<Field&> Item(int ordinal);
  Result<Field&> Item(std::string_view name);
  // The field of an ordinal, or null where there is none: for the columns of every row, where
  // building a Result would show.
  Field* At(int ordinal) {
    return ordinal >= 0 && ordinal < Count() ? fields_[static_cast<std::size_t>(ordinal)].get()
                                             : nullptr;
  }

 private:
  friend class Recordset;
  std::vector<std::unique_ptr<Field>> fields_;  // Fields stay where they are: callers hold them
};

// An updatable dynaset over one table, for adding rows: AddNew, then SetValue on fields, then
// Update. The table's columns, their types and defaults are read once when it opens, and one
// prepared INSERT serves every row.
class Recordset {
 public:
  ~Recordset();
  Recordset(const Recordset&) = delete;
  Recordset& operator=(const Recordset&) = delete;

  const std::string& TableName() const { return table_; }
  FieldCollection& Fields() { return fields_; }

  // Starts a fresh pending row holding each column's default (or Null); an earlier pending row
  // that was not stored is dropped.
  Status AddNew();

  // Stores the pending row. On success the pending row ends and the row counts as stored in
  // the connection's Progress(). On failure nothing is stored; the pending row remains until
  // the next AddNew or CancelUpdate. A row refused by itself leaves every row stored before as
  // it was: kUpdateWithoutAddNew, kDuplicateKey (a UNIQUE or PRIMARY KEY column),
  // kRequiredField (Null in a NOT NULL column), kValidationRule (a CHECK), kLocked (another
  // connection kept the file locked for longer than the lock timeout). A failure that costs
  // the write transaction (kDiskFull, kDiskOrNetwork, kOutOfMemory, a commit that failed) is
  // the connection's write failure: the uncommitted rows are lost, and this and every later
  // Update answers it (see Connection).
  Status Update();

  // Drops the pending row.
  void CancelUpdate() { editing_ = false; }

 private:
  friend class QueryDef;
  friend class Field;
  friend class StoredRows;
  Recordset(std::shared_ptr<Connection> connection, std::string table, std::vector<Column> columns,
            StatementHandle insert);

  std::shared_ptr<Connection> connection_;
  std::string table_;
  std::vector<Column> columns_;
  std::vector<Cell> pending_;
  StatementHandle insert_;
  bool editing_ = false;
  FieldCollection fields_;
};

}  // namespace wl::dao
