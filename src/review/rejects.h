#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "conversion/observers.h"

namespace wl::review {

// One old record, or a count of them, that did not become a row: a statement of a conversion
// that the database refused ("refused"), a record the walk never offered ("unmatched"), the
// records of a damaged file that could not be read ("not_reached"), or those a stopped run
// did not reach ("not_converted"). Texts are UTF-8.
struct Reject {
  std::string table;  // empty for a statement of the run as a whole (the final commit)
  // The old record's linking fields, trimmed; a vehicle has no event date or number.
  std::string vehicleKey;
  std::optional<std::string> eventDate;
  std::optional<std::string> eventNumber;
  // The column ordinal whose value was refused, or none when the statement was the start
  // ("AddNew") or the store ("Update") of the row.
  std::optional<int> ordinal;
  std::string statement;    // "AddNew", "Value", "Update", "Commit", "Flush", a read ...
  std::string message;      // the database's own words
  std::string column = {};  // the name of the column of `ordinal`, when known
  // For a statement on a row: the old record's fields by name, and for a part or picture the
  // maintenance record's linking fields it took (name, text).
  std::vector<std::pair<std::string, std::string>> record = {};
  std::vector<std::pair<std::string, std::string>> event = {};
  // For a row refused as a duplicate key whose stored row was found: whether it is a copy of
  // that row, and when not, the columns that differ.
  std::optional<bool> sameAsStored = {};
  std::vector<std::string> differs = {};
  std::string outcome = "refused";  // "refused", "unmatched", "not_reached", "not_converted"
  // The old record's address (Get Position), where it has one.
  std::optional<std::uint32_t> position = std::nullopt;
  // A line on more than one record: how many.
  std::optional<std::int64_t> count = std::nullopt;
  std::string reason = {};  // why a record was not offered or not read
  // Records not reached: the old file, and the read that met its damage.
  std::string file = {};
  std::optional<int> status = std::nullopt;
  std::optional<int> operation = std::nullopt;
  std::optional<std::vector<std::uint32_t>> pages = std::nullopt;  // none: not known
};

// The reject of a failed statement, with the name of its column where it has one.
Reject RejectOf(const conversion::Failure& failure);
// The reject of old records that became no row without a failed statement.
Reject RejectOf(const conversion::Unconverted& records);

}  // namespace wl::review
