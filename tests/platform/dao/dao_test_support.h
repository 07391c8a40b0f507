#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/dao/database.h"
#include "platform/dao/db_engine.h"
#include "platform/dao/workspace.h"
#include "tests/support/sqlite_reader.h"

namespace wl::dao::testing {

// A folder of its own for each test, removed afterwards.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "wl_dao_XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

inline std::string ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::shared_ptr<Workspace> AdminWorkspace(
    std::chrono::milliseconds lockTimeout = std::chrono::milliseconds(300)) {
  auto engine = DBEngine::Create();
  engine->SetLockTimeout(lockTimeout);
  return engine->CreateWorkspace("MainWS", "admin", "").value();
}

// Makes a database file holding `sql`, through the layer, and closes it again.
inline void MakeDatabase(const std::string& path, const std::string& sql) {
  auto database = AdminWorkspace()->CreateDatabase(path);
  if (!database.ok()) std::abort();
  if (!database.value()->Execute(sql).ok()) std::abort();
}

// A plain SQLite connection of its own, to look at a file as another program would, and to
// change it behind the layer's back.
class Peek : public ::wl::testing::SqliteReader {
 public:
  explicit Peek(const std::string& path) : SqliteReader(path, /*writable=*/true) {}
};

}  // namespace wl::dao::testing
