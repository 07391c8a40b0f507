#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dao/status.h"

namespace wl::dao {

class Workspace;

// The engine's collection of workspaces. Appending a workspace whose name is already in the
// collection replaces the earlier one (letter case ignored, as Jet compares names), so a
// program that opens its output again and again under one name does not fail on the second
// open.
class WorkspaceCollection {
 public:
  // Fails with kInvalidArgument for a null workspace.
  Status Append(std::shared_ptr<Workspace> workspace);
  int Count() const { return static_cast<int>(items_.size()); }
  // kItemNotFound for an index outside 0 to Count() - 1 or an unknown name.
  Result<std::shared_ptr<Workspace>> Item(int index) const;
  Result<std::shared_ptr<Workspace>> Item(std::string_view name) const;

 private:
  std::vector<std::shared_ptr<Workspace>> items_;
};

// The entry object of the layer. SQLite has no logins, so the engine keeps Jet's defaults
// ("admin" with the empty password) and accepts exactly that account; no password is stored
// anywhere. Not thread-safe: one thread uses an engine and everything opened through it.
class DBEngine {
 public:
  static constexpr std::chrono::milliseconds kDefaultLockTimeout{5000};

  static std::shared_ptr<DBEngine> Create();

  const std::string& DefaultUser() const { return defaultUser_; }
  const std::string& DefaultPassword() const { return defaultPassword_; }
  Status SetDefaultUser(std::string_view user);
  Status SetDefaultPassword(std::string_view password);

  // How long an open or a write waits for a file another connection keeps locked.
  void SetLockTimeout(std::chrono::milliseconds timeout) { lockTimeout_ = timeout; }

  // A new workspace that is not yet in Workspaces(). Fails with kBadAccount unless the user
  // is "admin" (any letter case) and the password is empty; kInvalidArgument for an empty
  // name.
  Result<std::shared_ptr<Workspace>> CreateWorkspace(std::string_view name, std::string_view user,
                                                     std::string_view password);

  WorkspaceCollection& Workspaces() { return workspaces_; }
  const WorkspaceCollection& Workspaces() const { return workspaces_; }

 private:
  DBEngine() = default;

  std::string defaultUser_ = "admin";
  std::string defaultPassword_;
  std::chrono::milliseconds lockTimeout_ = kDefaultLockTimeout;
  WorkspaceCollection workspaces_;
};

}  // namespace wl::dao
