#include "output/new_database.h"

#include <filesystem>
#include <memory>
#include <string>

#include "platform/dao/database.h"
#include "platform/dao/db_engine.h"
#include "platform/dao/workspace.h"
#include "schema/wrenlog_schema.h"

namespace wl::output {

dao::Status CreateEmptyOutputDatabase(std::string_view path) {
  auto engine = dao::DBEngine::Create();
  auto workspace =
      engine->CreateWorkspace("MainWS", engine->DefaultUser(), engine->DefaultPassword());
  if (!workspace.ok()) return workspace.status();
  auto database = workspace.value()->CreateDatabase(path);
  if (!database.ok()) return database.status();
  dao::Status status = database.value()->Execute(schema::kWrenlogSql);
  if (status.ok()) status = database.value()->Flush();
  database.value().reset();
  if (!status.ok()) {
    // The file was made by this call a moment ago; a half-made database is worse than none.
    std::error_code ignored;
    std::filesystem::remove(std::string(path), ignored);
  }
  return status;
}

}  // namespace wl::output
