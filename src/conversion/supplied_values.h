#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "conversion/conversion_run.h"

// The values the rules supply instead of taking an old field's text whole, and who is told of
// them: what a user must review after a run, since such values never were in the old data.

namespace wl::conversion {

// Why a value was supplied. Columns that never take old text (today's date, constants) are
// not supplied values: they are what their columns always hold.
enum class Supply : std::uint8_t {
  kDate,         // a date column given today's date: its field was blank or no date
  kEventNumber,  // a blank event number given the event's sequence number
  kMonth,        // a month column left empty: its date source was no date
  kNumber,       // a number column whose field was not read whole: blank, no digit, or more
};

inline constexpr std::string_view SupplyName(Supply supply) {
  switch (supply) {
    case Supply::kDate:
      return "date";
    case Supply::kEventNumber:
      return "event-number";
    case Supply::kMonth:
      return "month";
    case Supply::kNumber:
      return "number";
  }
  return "";
}

// One supplied value of a stored row.
struct SuppliedValue {
  std::int16_t ordinal = 0;  // the column
  Supply supply = Supply::kDate;
  std::string old;    // the field's text as read, in UTF-8, trailing blanks removed
  std::string text;   // the value stored, for every rule but kNumber
  double number = 0;  // the value stored, for kNumber
  // The value as the database holds it, in the text sqlite3 shows for it (a date column's
  // "2026-12-17 00:00:00", a DOUBLE column's "73.0"); none for NULL.
  std::optional<std::string> stored;
};

// A row stored with supplied values. The views are valid during the call only.
struct SuppliedRow {
  Table table = Table::kVehicle;
  // The row's number as the database counts successful Updates: the row is in the file for
  // good once a commit reaches it.
  std::uint64_t number = 0;
  // The values of the table's unique key, in UniqueKeyOrdinals order, as stored.
  std::span<const std::string> key;
  std::span<const SuppliedValue> values;
};

// The ordinals of a table's unique key, in the order its schema names them.
std::span<const std::int16_t> UniqueKeyOrdinals(Table table);

// Told of the supplied values of every row the database stored, never of a refused row nor
// of a column whose value the database refused. A stored row is only certain to stay once
// committed: rows are told as stored, and later which of them were committed or lost. It must
// not call back into the run.
class SuppliedValueObserver {
 public:
  virtual ~SuppliedValueObserver() = default;
  virtual void OnRowStored(const SuppliedRow& row) = 0;
  // Every row numbered up to `committed` is in the database for good.
  virtual void OnCommitted(std::uint64_t committed) = 0;
  // The rows numbered after `committed` were lost with a failed commit; no row follows.
  virtual void OnLost(std::uint64_t committed) = 0;
  // A resumed run's row found already there, stored by the run it finishes with the values
  // the rules supply now (`number` is 0: the row was committed before this run).
  virtual void OnRowFound(const SuppliedRow& /*row*/) {}
};

}  // namespace wl::conversion
