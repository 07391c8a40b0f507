#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "legacy/legacy_file_set.h"
#include "platform/btrieve/path_lookup.h"
#include "util/text.h"

namespace wl::legacy {
namespace {

// Opens without blocking (a FIFO would otherwise wait for a writer) and accepts only a
// regular file: a directory opens on Linux but cannot be read as a file.
bool OpensForReading(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  ::close(fd);
  return regular;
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
  std::string resolved;
  if (btrieve::ResolvePath(std::string(path), &resolved) != 0) return false;
  return OpensForReading(resolved);
}

}  // namespace wl::legacy
