/*
 * Each opening method turns its arguments into Connection::Options, carries the workspace's lock
 * timeout into them, opens a Connection and wraps it in a shared Database. Any failed open returns
 * the connection's status unchanged. CreateDatabase first reserves the name with an exclusive
 * create, then opens it as fresh, and removes the file again if opening fails.
 */
#include "platform/dao/workspace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <utility>

#include "platform/dao/connection.h"
#include "platform/dao/database.h"
#include "platform/dao/errors.h"

namespace wl::dao {

Workspace::Workspace(std::string name, std::string user, std::chrono::milliseconds lockTimeout)
    : name_(std::move(name)), user_(std::move(user)), lockTimeout_(lockTimeout) {}

Result<std::shared_ptr<Database>> Workspace::OpenDatabase(std::string_view path, bool exclusive,
                                                          bool readOnly, std::string_view connect) {
  // Only the empty connect string is accepted; any other is refused before the path is looked at.
  if (!connect.empty()) return errors::InvalidArgument();
  Connection::Options options;
  options.path = path;
  options.readOnly = readOnly;
  options.exclusive = exclusive;
  options.lockTimeout = lockTimeout_;
  auto connection = Connection::Open(options);
  if (!connection.ok()) return connection.status();
  return std::make_shared<Database>(std::move(connection).value());
}

Result<std::shared_ptr<Database>> Workspace::OpenDatabaseToInspect(std::string_view path,
                                                                   WriteMode mode) {
  Connection::Options options;
  options.path = path;
  options.inspectFirst = true;
  // Only kHeldNewFile sets heldWhileWriting; kShared leaves it false.
  options.heldWhileWriting = mode == WriteMode::kHeldNewFile;
  options.lockTimeout = lockTimeout_;
  auto connection = Connection::Open(options);
  if (!connection.ok()) return connection.status();
  return std::make_shared<Database>(std::move(connection).value());
}

Result<std::shared_ptr<Database>> Workspace::OpenDatabaseInMemory(std::string_view path,
                                                                  bool empty) {
  Connection::Options options;
  options.path = path;
  options.inMemory = true;
  // With `empty` false, fresh stays false and the existing file at `path` is what gets copied into
  // memory.
  options.fresh = empty;
  options.inspectFirst = true;
  options.lockTimeout = lockTimeout_;
  auto connection = Connection::Open(options);
  if (!connection.ok()) return connection.status();
  return std::make_shared<Database>(std::move(connection).value());
}

Result<std::shared_ptr<Database>> Workspace::CreateDatabase(std::string_view path) {
  const std::string name(path);
  if (name.empty()) return errors::InvalidPath(name);
  // O_EXCL makes "is it there?" and "make it" one step: a file that appears in between is
  // never overwritten.
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EEXIST) return errors::DatabaseExists(name);
    // A missing folder, a path through a file, or a folder name all count as a bad path; any other
    // errno becomes CannotOpen.
    if (errno == ENOENT || errno == ENOTDIR || errno == EISDIR) return errors::InvalidPath(name);
    return errors::CannotOpen(name);
  }
  ::close(fd);
  Connection::Options options;
  options.path = name;
  options.fresh = true;
  options.lockTimeout = lockTimeout_;
  auto connection = Connection::Open(options);
  if (!connection.ok()) {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing, so the caller still gets the
    // connection's own failure.
    std::filesystem::remove(name, ignored);
    return connection.status();
  }
  return std::make_shared<Database>(std::move(connection).value());
}

}  // namespace wl::dao
