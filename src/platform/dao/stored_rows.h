#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <unordered_set>
#include <vector>

#include "platform/dao/sqlite_handles.h"
#include "platform/dao/status.h"

namespace wl::dao {

class Connection;
class Recordset;

// The rows a record set's table held before a run began, for a run that finishes an earlier
// one into the same database: a row the run is refused as a duplicate may be one that run
// stored already. Each row found is claimed, so that it stands for one row of the run only.
//
// Nothing is asked of the database until Mark(), and the lookup is prepared only at the first
// Claim: a run that meets no duplicate pays one query per table.
//
// REQUIRES: the record set outlives this object.
class StoredRows {
 public:
  explicit StoredRows(Recordset& rows);
  ~StoredRows();
  StoredRows(const StoredRows&) = delete;
  StoredRows& operator=(const StoredRows&) = delete;

  // Notes the table's highest rowid now: only rows up to it are found later.
  Status Mark();
  std::int64_t HighestBefore() const { return highest_; }

  // Looks for a row up to the mark, not claimed yet, whose columns hold exactly what the
  // record set's pending row holds (texts compared byte for byte, values as the column's type
  // stores them), the ordinals in `notCompared` excepted; the columns of the table's first
  // unique key always take part. Claims the first such row in rowid order and
  // answers true; false when there is none.
  Result<bool> ClaimPendingRow(std::span<const int> notCompared);

  std::size_t ClaimedCount() const { return claimed_.size(); }

 private:
  Status PrepareLookup();

  Recordset& rows_;
  std::shared_ptr<Connection> connection_;
  std::int64_t highest_ = 0;
  bool marked_ = false;
  StatementHandle lookup_;
  std::unordered_set<std::int64_t> claimed_;
};

}  // namespace wl::dao
