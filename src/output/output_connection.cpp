#include "output/output_connection.h"

#include <string>
#include <utility>

namespace wl::output {
namespace {

constexpr std::string_view kWorkspaceName = "MainWS";
constexpr std::string_view kUser = "admin";
constexpr std::string_view kPassword = "";
constexpr std::string_view kVehicleQuery = "select * from vehicle order by DT_YEAR";

// Ends a step of the open: on failure records why and reports false.
bool Step(OutputConnection& connection, const dao::Status& status) {
  if (status.ok()) return true;
  connection.last_failure = status;
  return false;
}

}  // namespace

OutputConnection& ModuleOutputConnection() {
  static OutputConnection connection;
  return connection;
}

bool OpenOutputDatabase(OutputConnection& connection, host::Host& host) {
  // The separator is always added, whatever the directory text ends with.
  return OpenOutputDatabaseAt(connection,
                              host.ProgramDirectory() + "/" + std::string(kOutputFileName));
}

bool OpenOutputDatabaseAt(OutputConnection& connection, std::string_view path) {
  connection.last_failure = dao::Status::Ok();
  if (!connection.engine) connection.engine = dao::DBEngine::Create();
  dao::DBEngine& engine = *connection.engine;
  if (!Step(connection, engine.SetDefaultUser(kUser))) return false;
  if (!Step(connection, engine.SetDefaultPassword(kPassword))) return false;

  auto workspace = engine.CreateWorkspace(kWorkspaceName, kUser, kPassword);
  if (!Step(connection, workspace.status())) return false;
  connection.workspace = std::move(workspace).value();
  if (!Step(connection, engine.Workspaces().Append(connection.workspace))) return false;

  connection.output_path = std::string(path);

  auto database = connection.workspace->OpenDatabase(connection.output_path, false, false, "");
  if (!Step(connection, database.status())) return false;
  connection.database = std::move(database).value();

  auto query = connection.database->CreateQueryDef("", kVehicleQuery);
  if (!Step(connection, query.status())) return false;
  connection.vehicle_query = std::move(query).value();

  auto vehicle = connection.vehicle_query->OpenRecordset(dao::kOpenDynaset);
  if (!Step(connection, vehicle.status())) return false;
  connection.vehicle = std::move(vehicle).value();

  if (!Step(connection, OpenTableRecordset(connection, "select * from maintenance", "maintenance")))
    return false;
  if (!Step(connection, OpenTableRecordset(connection, "select * from parts", "parts")))
    return false;
  return Step(connection, OpenTableRecordset(connection, "select * from images", "images"));
}

dao::Status OpenTableRecordset(OutputConnection& connection, std::string_view query_text,
                               std::string_view table_name) {
  if (!connection.database)
    return dao::Status::Error(dao::kObjectInvalid, "Object invalid or no longer set.");
  auto query = connection.database->CreateQueryDef("", query_text);
  if (!query.ok()) return query.status();
  auto recordset = query.value()->OpenRecordset(dao::kOpenDynaset);
  if (!recordset.ok()) return recordset.status();

  // Filed by the exact name: another letter case or a trailing blank files nothing, and the
  // record set is released with the query when this function returns.
  std::shared_ptr<dao::Recordset>* slot = nullptr;
  if (table_name == "vehicle") {
    slot = &connection.vehicle;
  } else if (table_name == "maintenance") {
    slot = &connection.maintenance;
  } else if (table_name == "parts") {
    slot = &connection.parts;
  } else if (table_name == "fuel") {
    slot = &connection.fuel;
  } else if (table_name == "images") {
    slot = &connection.images;
  }
  if (slot != nullptr) *slot = std::move(recordset).value();
  return dao::Status::Ok();
}

dao::Status FlushOutput(OutputConnection& connection) {
  if (!connection.database) return dao::Status::Ok();
  return connection.database->Flush();
}

void ReleaseOutputDatabase(OutputConnection& connection) {
  connection.database.reset();
}

}  // namespace wl::output
