#include "output/output_connection.h"

#include <array>
#include <string>
#include <utility>

#include "output/table_columns.h"

namespace wl::output {
namespace {

constexpr std::string_view kWorkspaceName = "MainWS";
constexpr std::string_view kUser = "admin";
constexpr std::string_view kPassword = "";
constexpr std::string_view kVehicleQuery = "select * from vehicle order by DT_YEAR";

struct WrittenTable {
  std::string_view name;
  std::span<const std::string_view> columns;
};

constexpr std::array<WrittenTable, 4> kWrittenTables{{
    {"vehicle", generated::kVehicleColumns},
    {"maintenance", generated::kMaintenanceColumns},
    {"parts", generated::kPartsColumns},
    {"images", generated::kImagesColumns},
}};

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

std::string Quoted(std::string_view text) {
  std::string quoted = "'";
  quoted += text;
  quoted += '\'';
  return quoted;
}

// Ends a step of the open: on failure records why and reports false.
bool Step(OutputConnection& connection, const dao::Status& status) {
  if (status.ok()) return true;
  connection.lastFailure = status;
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
  connection.lastFailure = dao::Status::Ok();
  if (!connection.engine) connection.engine = dao::DBEngine::Create();
  dao::DBEngine& engine = *connection.engine;
  if (!Step(connection, engine.SetDefaultUser(kUser))) return false;
  if (!Step(connection, engine.SetDefaultPassword(kPassword))) return false;

  auto workspace = engine.CreateWorkspace(kWorkspaceName, kUser, kPassword);
  if (!Step(connection, workspace.status())) return false;
  connection.workspace = std::move(workspace).value();
  if (!Step(connection, engine.Workspaces().Append(connection.workspace))) return false;

  connection.outputPath = std::string(path);

  // Only read until every check has passed: a database refused here is left as it was.
  auto database = connection.workspace->OpenDatabaseToInspect(connection.outputPath);
  if (!Step(connection, database.status())) return false;
  connection.database = std::move(database).value();

  auto query = connection.database->CreateQueryDef("", kVehicleQuery);
  if (!Step(connection, query.status())) return false;
  connection.vehicleQuery = std::move(query).value();

  auto vehicle = connection.vehicleQuery->OpenRecordset(dao::kOpenDynaset);
  if (!Step(connection, vehicle.status())) return false;
  connection.vehicle = std::move(vehicle).value();

  if (!Step(connection, OpenTableRecordset(connection, "select * from maintenance", "maintenance")))
    return false;
  if (!Step(connection, OpenTableRecordset(connection, "select * from parts", "parts")))
    return false;
  if (!Step(connection, OpenTableRecordset(connection, "select * from images", "images")))
    return false;

  return Step(connection, CheckTableColumns(*connection.vehicle, "vehicle")) &&
         Step(connection, CheckTableColumns(*connection.maintenance, "maintenance")) &&
         Step(connection, CheckTableColumns(*connection.parts, "parts")) &&
         Step(connection, CheckTableColumns(*connection.images, "images")) &&
         Step(connection, connection.database->PrepareForWriting());
}

std::span<const std::string_view> WrittenColumns(std::string_view table) {
  for (const WrittenTable& written : kWrittenTables) {
    if (written.name == table) return written.columns;
  }
  return {};
}

dao::Status CheckTableColumns(dao::Recordset& recordset, std::string_view table) {
  const std::span<const std::string_view> expected = WrittenColumns(table);
  dao::FieldCollection& fields = recordset.Fields();
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const int ordinal = static_cast<int>(i);
    std::string found;
    if (ordinal >= fields.Count()) {
      found = "it has only " + std::to_string(fields.Count()) + " columns";
    } else if (const std::string& name = fields.Item(ordinal)->Name();
               !SameName(name, expected[i])) {
      found = "it has " + Quoted(name) + " there";
    } else {
      continue;
    }
    return dao::Status::Error(dao::kItemNotFound, "Table " + Quoted(table) + " has no column " +
                                                      Quoted(expected[i]) + " at ordinal " +
                                                      std::to_string(ordinal) +
                                                      " (counting from 0); " + found + ".");
  }
  return dao::Status::Ok();
}

dao::Status OpenTableRecordset(OutputConnection& connection, std::string_view queryText,
                               std::string_view tableName) {
  if (!connection.database)
    return dao::Status::Error(dao::kObjectInvalid, "Object invalid or no longer set.");
  auto query = connection.database->CreateQueryDef("", queryText);
  if (!query.ok()) return query.status();
  auto recordset = query.value()->OpenRecordset(dao::kOpenDynaset);
  if (!recordset.ok()) return recordset.status();

  // Filed by the exact name: another letter case or a trailing blank files nothing, and the
  // record set is released with the query when this function returns.
  std::shared_ptr<dao::Recordset>* slot = nullptr;
  if (tableName == "vehicle") {
    slot = &connection.vehicle;
  } else if (tableName == "maintenance") {
    slot = &connection.maintenance;
  } else if (tableName == "parts") {
    slot = &connection.parts;
  } else if (tableName == "fuel") {
    slot = &connection.fuel;
  } else if (tableName == "images") {
    slot = &connection.images;
  }
  if (slot != nullptr) *slot = std::move(recordset).value();
  return dao::Status::Ok();
}

dao::Status FlushOutput(OutputConnection& connection) {
  if (!connection.database) return dao::Status::Ok();
  return connection.database->Flush();
}

dao::WriteProgress OutputWriteProgress(const OutputConnection& connection) {
  if (!connection.database) return {};
  return connection.database->Progress();
}

void ReleaseOutputDatabase(OutputConnection& connection) {
  connection.database.reset();
}

}  // namespace wl::output
