#include <fcntl.h>
#include <sys/stat.h>

#include <string>

#include "legacy/legacy_file_set.h"
#include "platform/btrieve/path_lookup.h"
#include "platform/btrieve/status.h"
#include "util/text.h"
#include "util/unique_fd.h"

namespace wl::legacy {
namespace {

// Opens without blocking (a FIFO would otherwise wait for a writer) and accepts only a
// regular file: a directory opens on Linux but cannot be read as a file.
bool OpensForReading(const std::string& path) {
  const util::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return false;
  struct stat info {};
  return ::fstat(fd.Get(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

std::string NormalizeDir(std::string_view text) {
  std::string_view trimmed = util::Trim(text);
  if (trimmed.empty()) return {};
  if (trimmed.back() == '/') trimmed.remove_suffix(1);
  return std::string(trimmed);
}

bool FileExists(std::string_view path) {
  // A zero byte would end the path early and name another file.
  if (path.empty() || path.find('\0') != std::string_view::npos) return false;
  // The record manager's own lookup, so that this answers yes exactly for the files its Open
  // finds (names whose case changed on the way from an old disk included).
  const util::Result<std::string> resolved = ResolveOldFilePath(path);
  return resolved.ok() && OpensForReading(resolved.value());
}

util::Result<std::string> ResolveOldFilePath(std::string_view path) {
  std::string resolved;
  const std::int16_t status = btrieve::ResolvePath(std::string(path), &resolved);
  if (status != btrieve::kStatusOk) {
    return util::Status::Error(status, "cannot find \"" + std::string(path) + "\"");
  }
  return resolved;
}

}  // namespace wl::legacy
