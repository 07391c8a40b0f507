#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/dao/database.h"
#include "platform/dao/db_engine.h"
#include "platform/dao/query_def.h"
#include "platform/dao/recordset.h"
#include "platform/dao/status.h"
#include "platform/dao/workspace.h"
#include "platform/host/host.h"
#include "util/table.h"

namespace wl::output {

// The DAO objects of the output database and its record sets. One instance lives for the
// whole program (see ModuleOutputConnection); the row writers use the four filled record
// sets directly, chosen by the table they write. Every member is a reference released when it
// is replaced or dropped.
struct OutputConnection {
  std::shared_ptr<dao::DBEngine> engine;
  std::shared_ptr<dao::Workspace> workspace;
  std::string outputPath;
  std::shared_ptr<dao::Database> database;
  std::shared_ptr<dao::QueryDef> vehicleQuery;
  // The vehicle record set (opened from vehicleQuery) and the maintenance, parts and images
  // record sets, each under the table whose rows it receives.
  util::PerTable<std::shared_ptr<dao::Recordset>> recordsets;
  std::shared_ptr<dao::Recordset> fuel;  // never filled by the open sequence
  // Why the last OpenOutputDatabase failed (ok after a success); for logs, not for the user.
  dao::Status lastFailure;
};

// The program's one output connection, empty until the first open.
OutputConnection& ModuleOutputConnection();

// The database file name in the program directory.
inline constexpr std::string_view kOutputFileName = "Wrenlog.DB";
// The vehicle table's unique key: one row per old vehicle record.
inline constexpr std::string_view kVehicleKeyColumn = "VEHICLE_KEY";

// Opens `Wrenlog.DB` in the host's program directory: creates the engine on first use, sets
// its default user "admin" and empty password, creates and appends workspace "MainWS", opens
// the database, and opens the dynasets of vehicle (ordered by DT_YEAR), maintenance, parts and
// images; last, it checks that each of the four tables has the columns the row writers
// address (CheckTableColumns), since a row written into a table that lacks one would land in
// the wrong columns. Until all of that has passed the file is only read, so a database refused
// by any step is left byte for byte as it was; last, the database is readied for writing
// (dao::Database::PrepareForWriting), which finds another writer holding it. Members are replaced
// one by one as their step succeeds; when a step fails the later steps are not attempted, nothing
// is rolled back, `lastFailure` says why and the result is false. Shows no message and writes
// nothing.
bool OpenOutputDatabase(OutputConnection& connection, host::Host& host);

// Where the output database came from, which decides how it is written.
enum class DatabaseOrigin {
  // A database that was there before the run (the program's own, --db, --resume): written
  // through SQLite's write-ahead log, which keeps every commit sound also through a power loss.
  kExisting,
  // A database this run has just made empty (--new-db): held by the run alone while it writes
  // and written with a rollback journal, each page once and no sync inside a commit (see
  // dao::WriteMode::kHeldNewFile). A power loss during the run can damage this file and no
  // other; the remedy is to convert again into a new one.
  kMadeByThisRun,
};

// The same open sequence on a database file named by the caller (the command line's --db and
// --new-db).
bool OpenOutputDatabaseAt(OutputConnection& connection, std::string_view path,
                          DatabaseOrigin origin = DatabaseOrigin::kExisting);

// The same open sequence on a copy in memory of the database at `path`, or with `newDatabase`
// on a new, empty one made in memory from the built-in schema (`path` then only names it): a
// dry run, which leaves the file as it was and makes nothing beside it.
bool OpenOutputDatabaseInMemory(OutputConnection& connection, std::string_view path,
                                bool newDatabase);

// Opens a dynaset for `queryText` and files it under `tableName`, compared exactly
// ("vehicle", "maintenance", "parts", "fuel", "images"); under any other name the record set
// is released. The failure of either DAO call is returned.
dao::Status OpenTableRecordset(OutputConnection& connection, std::string_view queryText,
                               std::string_view tableName);

// Makes every row stored so far durable; call before the run's summary is shown. Ok when no
// database is open. Answers the database's write failure, once there is one.
dao::Status FlushOutput(OutputConnection& connection);

// How far the rows stored through the open database got: stored, committed, and the write
// failure that lost the rest (see dao::Connection). All zero and ok when no database is open.
dao::WriteProgress OutputWriteProgress(const OutputConnection& connection);

// The columns of `table` that the row writers address by ordinal, by name and in their order,
// as the shipped schema defines them.
std::span<const std::string_view> WrittenColumns(util::Table table);
// The same by the table's name ("vehicle", "maintenance", "parts" or "images", compared
// exactly); empty for any other name.
std::span<const std::string_view> WrittenColumns(std::string_view table);

// Whether `recordset` has the written columns of `table` at their ordinals, names compared as
// SQLite compares them (ASCII letters without regard to case). Columns after the last written
// one are not looked at. The failure, dao::kItemNotFound, names the table and the first
// column that does not fit.
dao::Status CheckTableColumns(dao::Recordset& recordset, util::Table table);

// Drops the database member, as the main window does when it unloads (the stored rows are
// made durable by the release).
void ReleaseOutputDatabase(OutputConnection& connection);

}  // namespace wl::output
