#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/dao/database.h"
#include "platform/dao/db_engine.h"
#include "platform/dao/query_def.h"
#include "platform/dao/recordset.h"
#include "platform/dao/status.h"
#include "platform/dao/workspace.h"
#include "platform/host/host.h"

namespace wl::output {

// The DAO objects of the output database and its record sets. One instance lives for the
// whole program (see ModuleOutputConnection); the row writers use the four filled record
// sets directly. Every member is a reference released when it is replaced or dropped.
struct OutputConnection {
  std::shared_ptr<dao::DBEngine> engine;
  std::shared_ptr<dao::Workspace> workspace;
  std::string output_path;
  std::shared_ptr<dao::Database> database;
  std::shared_ptr<dao::QueryDef> vehicle_query;
  std::shared_ptr<dao::Recordset> vehicle;
  std::shared_ptr<dao::Recordset> maintenance;
  std::shared_ptr<dao::Recordset> parts;
  std::shared_ptr<dao::Recordset> images;
  std::shared_ptr<dao::Recordset> fuel;  // never filled by the open sequence
  // Why the last OpenOutputDatabase failed (ok after a success); for logs, not for the user.
  dao::Status last_failure;
};

// The program's one output connection, empty until the first open.
OutputConnection& ModuleOutputConnection();

// The database file name in the program directory.
inline constexpr std::string_view kOutputFileName = "Wrenlog.DB";

// Opens `Wrenlog.DB` in the host's program directory: creates the engine on first use, sets
// its default user "admin" and empty password, creates and appends workspace "MainWS", opens
// the database, and opens the dynasets of vehicle (ordered by DT_YEAR), maintenance, parts and
// images. Members are replaced one by one as their step succeeds; when a step fails the
// later steps are not attempted, nothing is rolled back, `last_failure` says why and the
// result is false. Shows no message.
bool OpenOutputDatabase(OutputConnection& connection, host::Host& host);

// The same open sequence on a database file named by the caller (the command line's --db).
bool OpenOutputDatabaseAt(OutputConnection& connection, std::string_view path);

// Opens a dynaset for `query_text` and files it under `table_name`, compared exactly
// ("vehicle", "maintenance", "parts", "fuel", "images"); under any other name the record set
// is released. The failure of either DAO call is returned.
dao::Status OpenTableRecordset(OutputConnection& connection, std::string_view query_text,
                               std::string_view table_name);

// Makes every row stored so far durable; call before the run's summary is shown. Ok when no
// database is open.
dao::Status FlushOutput(OutputConnection& connection);

// Drops the database member, as the main window does when it unloads (the stored rows are
// made durable by the release).
void ReleaseOutputDatabase(OutputConnection& connection);

}  // namespace wl::output
