#pragma once

#include <cstddef>
#include <string_view>

#include "conversion/conversion_run.h"

namespace wl::conversion {

// The name a field of a table's old record goes by where a user reads it (the rejects): the
// linking fields by their own names (VehicleKey, EventDate, EventNumber), any other field by
// the first column of the table's own rows that it feeds (PART_NUMBER), and "field N" only
// where it feeds none. An index past the record's last field answers the empty text.
std::string_view RecordFieldName(Table table, std::size_t field);

// How many fields the table's old record has.
std::size_t RecordFieldCount(Table table);

}  // namespace wl::conversion
