/*
 * Keeps the engine's workspaces in a list searched by name without regard to letter case, and
 * makes new workspaces that carry the engine's lock timeout. Append replaces an entry whose name
 * matches in place, so that entry keeps its index; otherwise it adds the workspace at the end.
 * Item finds a workspace by index or by the first matching name. CreateWorkspace accepts only one
 * account name, in any letter case, with an empty password.
 */
#include "platform/dao/db_engine.h"

#include "platform/dao/errors.h"
#include "platform/dao/workspace.h"
#include "util/text.h"

namespace wl::dao {
namespace {

constexpr std::string_view kOnlyAccount = "admin";

}  // namespace

Status WorkspaceCollection::Append(std::shared_ptr<Workspace> workspace) {
  if (!workspace) return errors::InvalidArgument();
  for (auto& item : items_) {
    // Appending "Main" when "MAIN" is held puts the new workspace at MAIN's index, and Count()
    // stays the same.
    if (util::EqualsIgnoringCase(item->Name(), workspace->Name())) {
      item = std::move(workspace);
      return Status::Ok();
    }
  }
  items_.push_back(std::move(workspace));
  return Status::Ok();
}

Result<std::shared_ptr<Workspace>> WorkspaceCollection::Item(int index) const {
  // Count() is the vector's size as an int, so this check covers the cast below, and an empty
  // collection fails for every index.
  if (index < 0 || index >= Count()) return errors::ItemNotFound();
  return items_[static_cast<std::size_t>(index)];
}

Result<std::shared_ptr<Workspace>> WorkspaceCollection::Item(std::string_view name) const {
  for (const auto& item : items_) {
    if (util::EqualsIgnoringCase(item->Name(), name)) return item;
  }
  return errors::ItemNotFound();
}

std::shared_ptr<DBEngine> DBEngine::Create() {
  return std::shared_ptr<DBEngine>(new DBEngine());
}

Status DBEngine::SetDefaultUser(std::string_view user) {
  // An empty default user is refused, but the default password may be empty.
  if (user.empty()) return errors::InvalidArgument();
  defaultUser_ = user;
  return Status::Ok();
}

Status DBEngine::SetDefaultPassword(std::string_view password) {
  defaultPassword_ = password;
  return Status::Ok();
}

Result<std::shared_ptr<Workspace>> DBEngine::CreateWorkspace(std::string_view name,
                                                             std::string_view user,
                                                             std::string_view password) {
  if (name.empty()) return errors::InvalidArgument();
  // SQLite has no accounts: the one account Jet has without a workgroup file is all there is.
  if (!util::EqualsIgnoringCase(user, kOnlyAccount) || !password.empty())
    return errors::BadAccount();
  // The timeout is passed by value, so a later SetLockTimeout does not change a workspace made
  // here.
  return std::make_shared<Workspace>(std::string(name), std::string(user), lockTimeout_);
}

}  // namespace wl::dao
