#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "legacy/gateway.h"
#include "output/held_rows.h"
#include "platform/host/codepage.h"
#include "util/status.h"
#include "util/table.h"

namespace wl::conversion {

// A conversion of the open old files that a database already holds.
struct EarlierConversion {
  std::string vehicleKey;             // the first vehicle's key, as its row stores it
  util::PerTable<std::int64_t> rows;  // what each table holds now
};

// Whether the database at `databasePath` already holds a conversion of the open old files: a
// vehicle row with the key of the vehicle file's first record in key order. None when it holds
// no such row, or when the vehicle file gives no first record. Reads the database only (it stays
// as it was, byte for byte) and leaves the gateway's buffers as they were. Fails when the
// database cannot be read; the conversion's own open then says why. `from` as for
// output::InspectHeldRows.
util::Result<std::optional<EarlierConversion>> FindEarlierConversion(
    legacy::Gateway& gateway, const host::CodePage& codePage, const std::string& databasePath,
    output::InspectFrom from = output::InspectFrom::kFile);

}  // namespace wl::conversion
