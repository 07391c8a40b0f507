#include "output/held_rows.h"

#include "output/output_connection.h"
#include "platform/dao/database.h"
#include "platform/dao/db_engine.h"
#include "platform/dao/workspace.h"

namespace wl::output {

util::Result<HeldRows> InspectHeldRows(const std::string& path, std::string_view vehicleKey,
                                       InspectFrom from) {
  // A workspace of its own: the program's output connection is not touched.
  dao::Workspace workspace("Inspect", "admin", dao::DBEngine::kDefaultLockTimeout);
  auto opened = from == InspectFrom::kFile ? workspace.OpenDatabaseToInspect(path)
                                           : workspace.OpenDatabaseInMemory(path, false);
  if (!opened.ok()) return opened.status();
  dao::Database& database = **opened;
  HeldRows held;
  auto matching =
      database.CountRows(util::TableName(util::Table::kVehicle), kVehicleKeyColumn, vehicleKey);
  if (!matching.ok()) return matching.status();
  held.holdsVehicleKey = *matching > 0;
  // Counting a large table takes a while: only a database that holds the key is described.
  if (!held.holdsVehicleKey) return held;
  for (const util::Table table : util::kTables) {
    auto rows = database.CountRows(util::TableName(table));
    if (!rows.ok()) return rows.status();
    held.rows[table] = *rows;
  }
  return held;
}

}  // namespace wl::output
