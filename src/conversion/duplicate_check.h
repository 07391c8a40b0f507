#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "conversion/conversion_run.h"
#include "output/output_connection.h"
#include "platform/dao/status.h"
#include "platform/dao/stored_rows.h"

namespace wl::conversion {

// What a row the database refused as a duplicate key is to the row stored with that key.
enum class Duplicate : std::uint8_t {
  kUnknown,       // no stored row with the key was found, or it could not be read
  kAlreadyThere,  // a resumed run's row that a row stored before the run holds (see Mark)
  kCopy,          // the stored row holds the same values: nothing of the refused row is missing
  kConflict,      // the stored row differs in the columns of Differing()
};

// Looks up, for a row refused as a duplicate, the row the database holds with the same unique
// key and compares the two, on the output connection's four record sets. Nothing is asked of
// the database until the first duplicate (or Mark).
//
// REQUIRES: the output connection's record sets stay open while this object lives.
class DuplicateCheck {
 public:
  // A table without a record set has no rows to compare with.
  void Open(output::OutputConnection& output);

  // For a run that finishes an earlier one into the same database: notes each table's highest
  // rowid, and from then on a refused row that one of the rows up to it holds, and that was not
  // matched to an earlier row of this run, is kAlreadyThere (the row found is matched for good).
  // On failure nothing is marked and every refused row is compared as in a first run.
  // REQUIRES: Open() first.
  dao::Status Mark();

  // Compares `table`'s pending row with the stored row of the same unique key, on every column
  // but the ordinals in `notCompared`. A lookup that fails answers kUnknown: the row is then
  // refused as it would be without this check.
  Duplicate Check(Table table, std::span<const int> notCompared);
  // After kConflict: the ordinals of the columns that differ, in order.
  std::span<const int> Differing() const { return match_.differing; }

 private:
  std::array<std::unique_ptr<dao::StoredRows>, kTableCount> tables_;
  bool marked_ = false;
  dao::StoredRows::Match match_;
};

}  // namespace wl::conversion
