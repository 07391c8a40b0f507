/*
 * Supplies the process facts the hosts share: the running executable's folder from the Linux /proc
 * link, the build's version numbers, and today's local date.
 */
#include <unistd.h>

#include <array>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "platform/host/host.h"
#include "wl_version.h"

namespace wl::host {

std::string ExecutableDirectory() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // Falls back to the working directory; if that also fails, the path is empty.
  if (ec) return std::filesystem::current_path(ec).string();
  return exe.parent_path().string();
}

Version BuildVersion() {
  return {WL_VERSION_MAJOR, WL_VERSION_MINOR, WL_VERSION_PATCH};
}

Date LocalToday() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // std::tm counts years from 1900 and months from 0.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace wl::host
