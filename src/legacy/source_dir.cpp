#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "legacy/legacy_file_set.h"

namespace wl::legacy {
namespace {

enum class OpenResult { Readable, Missing, Unreadable };

// Opens without blocking (a FIFO would otherwise wait for a writer) and accepts only a
// regular file: a directory opens on Linux but cannot be read as a file.
OpenResult TryOpenForReading(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? OpenResult::Missing : OpenResult::Unreadable;
  struct stat info {};
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  ::close(fd);
  return regular ? OpenResult::Readable : OpenResult::Unreadable;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

std::string NormalizeDir(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(' ');
  std::string_view trimmed = text.substr(first, last - first + 1);
  if (trimmed.back() == '/') trimmed.remove_suffix(1);
  return std::string(trimmed);
}

bool FileExists(std::string_view path) {
  // A zero byte would end the path early and name another file.
  if (path.empty() || path.find('\0') != std::string_view::npos) return false;
  const OpenResult exact = TryOpenForReading(std::string(path));
  if (exact != OpenResult::Missing) return exact == OpenResult::Readable;

  // Files copied from old disks often change case: look for the last component in its
  // directory, as the record manager's Open does. Matches are tried in name order.
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.empty()) return false;
  // "dir/", "/" for the root, or nothing for a bare name in the working directory.
  const std::string prefix =
      slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
  const std::string directory = prefix.empty() ? std::string(".") : prefix;
  std::error_code error;
  std::vector<std::string> matches;
  for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end;
       it.increment(error)) {
    const std::string candidate = it->path().filename().string();
    if (EqualsIgnoringAsciiCase(candidate, name)) matches.push_back(candidate);
  }
  std::sort(matches.begin(), matches.end());
  return std::any_of(matches.begin(), matches.end(), [&](const std::string& match) {
    return TryOpenForReading(prefix + match) == OpenResult::Readable;
  });
}

}  // namespace wl::legacy
