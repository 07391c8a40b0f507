#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "util/status.h"
#include "util/table.h"

namespace wl::output {

// How InspectHeldRows reads the database: the file itself, or a copy of it in memory for a run
// that must make nothing beside the file, not even for a moment (SQLite adds a write-ahead
// log's -wal and -shm while such a database is open).
enum class InspectFrom { kFile, kCopyInMemory };

// What an output database already holds, as far as telling an earlier conversion goes.
struct HeldRows {
  bool holdsVehicleKey = false;       // a vehicle row has the key asked about
  util::PerTable<std::int64_t> rows;  // the rows of each table, when it does
};

// Opens the database at `path` as a conversion opens it, but only to read (the file stays as it
// was, byte for byte), and tells whether a vehicle row holds `vehicleKey` (compared as the
// column compares keys) and, when one does, how many rows each table holds. Fails as the open
// does.
util::Result<HeldRows> InspectHeldRows(const std::string& path, std::string_view vehicleKey,
                                       InspectFrom from = InspectFrom::kFile);

}  // namespace wl::output
