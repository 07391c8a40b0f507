#include "util/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "util/unique_fd.h"

namespace wl::util {
namespace {

constexpr int kMaxLinks = 40;  // as the kernel's own limit on a path's links

bool StartsWith(const std::string& text, std::string_view prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// The number N of "/dev/fd/N", "/proc/self/fd/N" or "/proc/<this process>/fd/N", or -1.
int OwnDescriptor(const std::string& path) {
  const std::string own = "/proc/" + std::to_string(::getpid()) + "/fd/";
  std::string_view rest;
  for (std::string_view prefix :
       {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/"), std::string_view(own)}) {
    if (StartsWith(path, prefix)) rest = std::string_view(path).substr(prefix.size());
  }
  if (rest.empty() || rest.size() > 9) return -1;
  int number = 0;
  for (char c : rest) {
    if (c < '0' || c > '9') return -1;
    number = number * 10 + (c - '0');
  }
  return number;
}

constexpr int kNameAttempts = 100;

// A name in `folder` that no file has, opened for writing. The mode is that of a new file
// (0666 less the umask) unless `mode` (an existing file's) is given. On failure errno says why.
UniqueFd CreateTemporary(const std::string& folder, const std::string& name,
                         const struct stat* mode, std::string& temporary) {
  static std::atomic<unsigned> counter{0};
  const auto clock =
      static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    char unique[64];
    std::snprintf(unique, sizeof unique, "%d-%llx-%u", static_cast<int>(::getpid()), clock,
                  counter.fetch_add(1));
    temporary = folder + "/." + name + "." + unique + ".tmp";
    UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd) {
      if (mode != nullptr && ::fchmod(fd.Get(), mode->st_mode & 07777) != 0) {
        const int saved = errno;
        ::unlink(temporary.c_str());
        errno = saved;
        return {};
      }
      return fd;
    }
    if (errno != EEXIST) return {};
  }
  errno = EEXIST;
  return {};
}

// Opens a device, a pipe or a descriptor's link for writing where it is. A pipe without a
// reader fails at once instead of waiting. A link to one of this process's own descriptors
// (/dev/stdout) writes through that descriptor, so that the report takes its turn with what
// else goes there instead of writing over it from a position of its own.
UniqueFd OpenInPlace(const LinkTarget& target) {
  if (target.number >= 0) return UniqueFd(::fcntl(target.number, F_DUPFD_CLOEXEC, 0));
  UniqueFd fd(::open(target.path.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return fd;
  const int flags = ::fcntl(fd.Get(), F_GETFL);
  if (flags >= 0) ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

}  // namespace

LinkTarget FollowLinks(const std::string& path) {
  LinkTarget target{path, false};
  for (int hop = 0; hop < kMaxLinks; ++hop) {
    if (StartsWith(target.path, "/proc/") || StartsWith(target.path, "/dev/fd/")) {
      target.descriptor = true;
      target.number = OwnDescriptor(target.path);
      return target;
    }
    struct stat info {};
    if (::lstat(target.path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return target;
    std::error_code ec;
    const std::filesystem::path link = std::filesystem::read_symlink(target.path, ec);
    if (ec) return target;
    target.path = link.is_absolute()
                      ? link.string()
                      : (std::filesystem::path(target.path).parent_path() / link).string();
  }
  return target;
}

OutputFile::~OutputFile() {
  Discard();
}

bool OutputFile::Open(const std::string& path, std::string& error) {
  Discard();
  writeErrno_ = 0;
  const LinkTarget target = FollowLinks(path);
  // The name itself is looked at, not what a link there points to.
  struct stat info {};
  const bool named = ::lstat(path.c_str(), &info) == 0;
  const bool link = named && S_ISLNK(info.st_mode);
  UniqueFd fd;
  std::string place = path;
  if (target.descriptor && target.number >= 0) {
    // /dev/stdout, /dev/fd/N: where the caller of this process sent its output.
    fd = OpenInPlace(target);
    place = target.path;
    temporary_.clear();
  } else if (named && !link && S_ISDIR(info.st_mode)) {
    error = std::strerror(EISDIR);
    return false;
  } else if (named && !link && !S_ISREG(info.st_mode)) {
    fd = OpenInPlace(target);  // a device or a pipe named as itself
    temporary_.clear();
  } else if (!named && errno != ENOENT) {
    error = std::strerror(errno);
    return false;
  } else {
    // A regular file, no file yet, or a link: a new file takes the name, so that whatever a
    // link there points to (another program's file, one planted to be written over) is never
    // written. The file takes the mode of the file it replaces, but not that of a link's target.
    const std::filesystem::path p(path);
    const std::string folder = p.parent_path().empty() ? "." : p.parent_path().string();
    fd = CreateTemporary(folder, p.filename().string(), named && !link ? &info : nullptr,
                         temporary_);
    if (!fd) temporary_.clear();
  }
  if (!fd) {
    // A pipe that no program reads yet: not waiting for one keeps the run from hanging.
    error = errno == ENXIO && named && S_ISFIFO(info.st_mode) ? "no program is reading this pipe"
                                                              : std::strerror(errno);
    return false;
  }
  file_.reset(::fdopen(fd.Get(), "w"));
  if (file_ == nullptr) {
    error = std::strerror(errno);
    Discard();
    return false;
  }
  fd.Release();  // the stream owns it now
  target_ = place;
  return true;
}

void OutputFile::OpenStream(std::FILE* stream) {
  Discard();
  writeErrno_ = 0;
  borrowed_ = stream;
}

void OutputFile::Write(std::string_view text) {
  // After a failure nothing more is tried: the file is incomplete whatever follows.
  if (!IsOpen() || writeErrno_ != 0) return;
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), Stream()) != text.size())
    writeErrno_ = errno != 0 ? errno : EIO;
}

bool OutputFile::Commit(std::string& error) {
  if (borrowed_ != nullptr) {
    if (std::fflush(borrowed_) != 0 && writeErrno_ == 0) writeErrno_ = errno != 0 ? errno : EIO;
    borrowed_ = nullptr;
    if (writeErrno_ != 0) {
      error = std::strerror(writeErrno_);
      return false;
    }
    return true;
  }
  if (file_ == nullptr) return true;
  if (std::fflush(file_.get()) != 0 && writeErrno_ == 0) writeErrno_ = errno != 0 ? errno : EIO;
  if (!temporary_.empty() && writeErrno_ == 0 && ::fsync(::fileno(file_.get())) != 0)
    writeErrno_ = errno;
  // Closed here rather than by the owner, because a close can be the write that fails.
  if (std::fclose(file_.release()) != 0 && writeErrno_ == 0) writeErrno_ = errno != 0 ? errno : EIO;
  if (!temporary_.empty() && writeErrno_ == 0) {
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
      writeErrno_ = errno;
    } else {
      temporary_.clear();  // it is the file now
      const std::filesystem::path folder = std::filesystem::path(target_).parent_path();
      // The rename itself made durable.
      writeErrno_ = SyncPath(folder.empty() ? "." : folder.string(), O_RDONLY | O_DIRECTORY);
    }
  }
  Discard();  // a temporary file that did not become the file goes
  if (writeErrno_ != 0) {
    error = std::strerror(writeErrno_);
    return false;
  }
  return true;
}

void OutputFile::Discard() {
  if (borrowed_ != nullptr) std::fflush(borrowed_);
  borrowed_ = nullptr;
  file_.reset();
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

}  // namespace wl::util
