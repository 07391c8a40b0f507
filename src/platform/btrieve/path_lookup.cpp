/*
 * Turns the file name an Open gives into a path that exists, or a status code from status.h. A
 * name that exists as written is taken at once. Otherwise backslashes become slashes and the name
 * is walked one component at a time. Each component that is missing as written is replaced by the
 * directory entry that matches it without regard to case.
 */
#include "platform/btrieve/path_lookup.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <memory>
#include <vector>

#include "platform/btrieve/status.h"

namespace wl::btrieve {
namespace {

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

bool Exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// The entry of `directory` whose name equals `name` but for letter case; the first in
// directory order wins when several do.
bool FindCaseInsensitive(const std::string& directory, const std::string& name,
                         std::string* found) {
  // An empty directory string stands for the working directory, which opendir must be given as
  // ".".
  const std::unique_ptr<DIR, DirCloser> dir(::opendir(directory.empty() ? "." : directory.c_str()));
  if (!dir) return false;
  while (const dirent* entry = ::readdir(dir.get())) {
    if (::strcasecmp(entry->d_name, name.c_str()) == 0) {
      *found = entry->d_name;
      return true;
    }
  }
  return false;
}

}  // namespace

std::int16_t ResolvePath(const std::string& path, std::string* resolved) {
  if (path.empty()) return kStatusInvalidFileName;
  if (Exists(path)) {
    *resolved = path;
    return kStatusOk;
  }
  std::string normal = path;
  for (char& c : normal) {
    if (c == '\\') c = '/';
  }
  // Splitting keeps empty parts, so "\DATA\x.dat" yields "", "DATA" and "x.dat"; the leading empty
  // part is skipped below.
  std::vector<std::string> parts;
  std::string part;
  for (char c : normal) {
    if (c == '/') {
      parts.push_back(part);
      part.clear();
    } else {
      part.push_back(c);
    }
  }
  parts.push_back(part);

  std::string current;  // the directory matched so far ("" = the working directory)
  bool absolute = !normal.empty() && normal[0] == '/';
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& name = parts[i];
    if (name.empty()) continue;  // leading, doubled or trailing separators
    // Before anything is matched, an absolute name builds on "/" and a relative one on nothing,
    // giving "/DATA" or "DATA".
    std::string base = current.empty() ? (absolute ? "/" : "") : current + "/";
    std::string candidate = base + name;
    // "." and ".." are kept as written and never looked up by case.
    if (name != "." && name != ".." && !Exists(candidate)) {
      std::string found;
      if (!FindCaseInsensitive(current.empty() ? (absolute ? "/" : ".") : current, name, &found)) {
        return kStatusFileNotFound;
      }
      candidate = base + found;
    }
    current = candidate;
  }
  // A name made only of separators, such as "//" when it does not exist as given, leaves nothing
  // matched and so answers file not found.
  if (current.empty() || !Exists(current)) return kStatusFileNotFound;
  *resolved = current;
  return kStatusOk;
}

}  // namespace wl::btrieve
