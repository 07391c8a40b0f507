#pragma once

#include <array>
#include <memory>
#include <span>

#include "conversion/conversion_run.h"
#include "output/output_connection.h"
#include "platform/dao/status.h"
#include "platform/dao/stored_rows.h"

namespace wl::conversion {

// What a run that finishes an earlier one into the same database knows of the rows that were
// there before it began: for each of the four tables, the rows up to its highest rowid then.
// A row the database refuses as a duplicate is already there when one of them holds the same
// values and was not matched to an earlier row of this run.
//
// REQUIRES: the output connection's record sets stay open while this object lives.
class ResumedRows {
 public:
  // Notes each table's highest rowid. A table without a record set has no rows to match.
  dao::Status Mark(output::OutputConnection& output);

  // Whether `table`'s pending row is a row stored before this run, compared on every column
  // but the ordinals in `notCompared`; the row found is matched for good. A lookup that fails
  // answers false: the row is then refused as in a first run.
  bool AlreadyThere(Table table, std::span<const int> notCompared);

 private:
  std::array<std::unique_ptr<dao::StoredRows>, kTableCount> tables_;
};

}  // namespace wl::conversion
