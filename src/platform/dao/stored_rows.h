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

// The rows a record set's table holds, looked up for a row the table refused as a duplicate:
// the stored row with the same unique key, and which of its values the refused row does not
// hold. For a run that finishes an earlier one into the same database, the rows stored before
// a mark can also be claimed: a refused row that one of them holds is one that run stored
// already, and each row claimed stands for one row of the run only.
//
// Nothing is asked of the database until Mark() or a first lookup, and the lookup is prepared
// only then: a run that meets no duplicate pays nothing (one query per table when marked).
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

  // How the record set's pending row stands to the stored row with its unique key.
  struct Match {
    bool found = false;    // a stored row holds the pending row's unique key
    bool claimed = false;  // that row was stored up to the mark, was not claimed yet and holds
                           // the pending row's values: it is claimed now
    // When found and not claimed: the ordinals of the compared columns whose stored value is
    // not the pending row's (texts compared byte for byte, values as the column's type stores
    // them), in ordinal order; empty for an exact copy.
    std::vector<int> differing;
  };

  // Looks up the stored row whose unique key (the table's first unique index that is not
  // partial, compared as that key compares) is the pending row's, and compares it on every
  // column but the ordinals in `notCompared`. With `claim`, after Mark(), an equal row up to
  // the mark not claimed before is claimed. A table without such a key finds nothing.
  Status MatchPendingRow(std::span<const int> notCompared, bool claim, Match& match);

 private:
  Status PrepareLookup();

  Recordset& rows_;
  std::shared_ptr<Connection> connection_;
  std::int64_t highest_ = 0;
  bool marked_ = false;
  StatementHandle lookup_;
  bool prepared_ = false;
  bool keyed_ = false;  // the lookup goes by a unique key; without one nothing is looked up
  std::unordered_set<std::int64_t> claimed_;
};

}  // namespace wl::dao
