#include "output/output_connection.h"

#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>
#include <utility>

#include "output/table_columns.h"
#include "platform/dao/errors.h"
#include "schema/wrenlog_schema.h"
#include "util/text.h"

namespace wl::output {
namespace {

constexpr std::string_view kWorkspaceName = "MainWS";
constexpr std::string_view kUser = "admin";
constexpr std::string_view kPassword = "";
constexpr std::string_view kVehicleQuery = "select * from vehicle order by DT_YEAR";

// The name OpenTableRecordset files the record set that is not one of the written tables'.
constexpr std::string_view kFuelTable = "fuel";

// Whether this user may write the database file at `path` and its folder, as the open for
// writing asks.
dao::Status WritableStatus(const std::string& path) {
  std::error_code error;
  const auto folder = std::filesystem::absolute(path, error).parent_path();
  if (::access(path.c_str(), W_OK) != 0 || error) return dao::errors::ReadOnly();
  if (::access(folder.c_str(), W_OK) != 0) return dao::errors::ReadOnlyFolder(folder.string());
  return dao::Status::Ok();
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

namespace {

// Where the open sequence opens its database.
enum class Place { kFile, kCopyInMemory, kNewInMemory };

bool OpenSequence(OutputConnection& connection, std::string_view path, Place place,
                  DatabaseOrigin origin = DatabaseOrigin::kExisting) {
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
  const dao::WriteMode mode = origin == DatabaseOrigin::kMadeByThisRun
                                  ? dao::WriteMode::kHeldNewFile
                                  : dao::WriteMode::kShared;
  auto database = place == Place::kFile
                      ? connection.workspace->OpenDatabaseToInspect(connection.outputPath, mode)
                      : connection.workspace->OpenDatabaseInMemory(connection.outputPath,
                                                                   place == Place::kNewInMemory);
  if (!Step(connection, database.status())) return false;
  connection.database = std::move(database).value();
  // A copy is written in memory, but a dry run fails where the run would: on a file that it, or
  // its folder (where the log goes), does not let this user write.
  if (place == Place::kCopyInMemory && !Step(connection, WritableStatus(connection.outputPath)))
    return false;
  if (place == Place::kNewInMemory &&
      !Step(connection, connection.database->Execute(schema::kWrenlogSql)))
    return false;

  auto query = connection.database->CreateQueryDef("", kVehicleQuery);
  if (!Step(connection, query.status())) return false;
  connection.vehicleQuery = std::move(query).value();

  auto vehicle = connection.vehicleQuery->OpenRecordset(dao::kOpenDynaset);
  if (!Step(connection, vehicle.status())) return false;
  connection.recordsets[util::Table::kVehicle] = std::move(vehicle).value();

  // The other tables in their order, each by the query that selects all of it.
  for (const util::Table table : util::kTables) {
    if (table == util::Table::kVehicle) continue;
    const std::string_view name = util::TableName(table);
    if (!Step(connection,
              OpenTableRecordset(connection, "select * from " + std::string(name), name)))
      return false;
  }

  for (const util::Table table : util::kTables) {
    if (!Step(connection, CheckTableColumns(*connection.recordsets[table], table))) return false;
  }
  return Step(connection, connection.database->PrepareForWriting());
}

}  // namespace

bool OpenOutputDatabaseAt(OutputConnection& connection, std::string_view path,
                          DatabaseOrigin origin) {
  return OpenSequence(connection, path, Place::kFile, origin);
}

bool OpenOutputDatabaseInMemory(OutputConnection& connection, std::string_view path,
                                bool newDatabase) {
  return OpenSequence(connection, path, newDatabase ? Place::kNewInMemory : Place::kCopyInMemory);
}

std::span<const std::string_view> WrittenColumns(util::Table table) {
  return generated::kColumnsByTable[util::TableIndex(table)];
}

std::span<const std::string_view> WrittenColumns(std::string_view table) {
  for (const util::Table each : util::kTables) {
    if (util::TableName(each) == table) return WrittenColumns(each);
  }
  return {};
}

dao::Status CheckTableColumns(dao::Recordset& recordset, util::Table table) {
  const std::span<const std::string_view> expected = WrittenColumns(table);
  dao::FieldCollection& fields = recordset.Fields();
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const int ordinal = static_cast<int>(i);
    std::string found;
    if (ordinal >= fields.Count()) {
      found = "it has only " + std::to_string(fields.Count()) + " columns";
    } else if (const std::string& name = fields.Item(ordinal)->Name();
               !util::EqualsIgnoringCase(name, expected[i])) {
      found = "it has " + util::Quoted(name) + " there";
    } else {
      continue;
    }
    return dao::Status::Error(dao::kItemNotFound,
                              "Table " + util::Quoted(util::TableName(table)) + " has no column " +
                                  util::Quoted(expected[i]) + " at ordinal " +
                                  std::to_string(ordinal) + " (counting from 0); " + found + ".");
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
  std::shared_ptr<dao::Recordset>* slot = tableName == kFuelTable ? &connection.fuel : nullptr;
  for (const util::Table table : util::kTables) {
    if (util::TableName(table) == tableName) slot = &connection.recordsets[table];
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
