#include "cli/output_file.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "cli/output_paths.h"

namespace wl::cli {
namespace {

constexpr int kNameAttempts = 100;

// A name in `folder` that no file has, opened for writing. The mode is that of a new file
// (0666 less the umask) unless `mode` (an existing file's) is given.
int CreateTemporary(const std::string& folder, const std::string& name, const struct stat* mode,
                    std::string& temporary) {
  static std::atomic<unsigned> counter{0};
  const auto clock =
      static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    temporary =
        fmt::format("{}/.{}.{}-{:x}-{}.tmp", folder, name, ::getpid(), clock, counter.fetch_add(1));
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      if (mode != nullptr && ::fchmod(fd, mode->st_mode & 07777) != 0) {
        const int saved = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        errno = saved;
        return -1;
      }
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

// Opens a device, a pipe or a descriptor's link for writing where it is. A pipe without a
// reader fails at once instead of waiting. A link to one of this process's own descriptors
// (/dev/stdout) writes through that descriptor, so that the report takes its turn with what
// else goes there instead of writing over it from a position of its own.
int OpenInPlace(const LinkTarget& target) {
  if (target.number >= 0) return ::fcntl(target.number, F_DUPFD_CLOEXEC, 0);
  const int fd = ::open(target.path.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

// Makes the rename itself durable. A file system that cannot sync a folder says EINVAL;
// the rename then stands as the file system keeps it.
int SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int result = ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
  ::close(fd);
  return result;
}

}  // namespace

OutputFile::~OutputFile() {
  Discard();
}

bool OutputFile::Open(const std::string& path, std::string& error) {
  Discard();
  writeErrno_ = 0;
  const LinkTarget target = FollowLinks(path);
  struct stat info {};
  const bool exists = ::stat(target.path.c_str(), &info) == 0;
  int fd = -1;
  if (target.descriptor || (exists && !S_ISREG(info.st_mode))) {
    if (exists && S_ISDIR(info.st_mode)) {
      error = std::strerror(EISDIR);
      return false;
    }
    fd = OpenInPlace(target);
    temporary_.clear();
  } else if (!exists && errno != ENOENT) {
    error = std::strerror(errno);
    return false;
  } else {
    const std::filesystem::path p(target.path);
    const std::string folder = p.parent_path().empty() ? "." : p.parent_path().string();
    fd = CreateTemporary(folder, p.filename().string(), exists ? &info : nullptr, temporary_);
    if (fd < 0) temporary_.clear();
  }
  if (fd < 0) {
    // A pipe that no program reads yet: not waiting for one keeps the run from hanging.
    error = errno == ENXIO && exists && S_ISFIFO(info.st_mode) ? "no program is reading this pipe"
                                                               : std::strerror(errno);
    return false;
  }
  file_ = ::fdopen(fd, "w");
  if (file_ == nullptr) {
    error = std::strerror(errno);
    ::close(fd);
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
    return false;
  }
  target_ = target.path;
  return true;
}

void OutputFile::Write(std::string_view text) {
  // After a failure nothing more is tried: the file is incomplete whatever follows.
  if (file_ == nullptr || writeErrno_ != 0) return;
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size())
    writeErrno_ = errno != 0 ? errno : EIO;
}

bool OutputFile::Commit(std::string& error) {
  if (file_ == nullptr) return true;
  if (std::fflush(file_) != 0 && writeErrno_ == 0) writeErrno_ = errno != 0 ? errno : EIO;
  if (!temporary_.empty() && writeErrno_ == 0 && ::fsync(::fileno(file_)) != 0) writeErrno_ = errno;
  if (std::fclose(file_) != 0 && writeErrno_ == 0) writeErrno_ = errno != 0 ? errno : EIO;
  file_ = nullptr;
  if (!temporary_.empty()) {
    if (writeErrno_ == 0 && ::rename(temporary_.c_str(), target_.c_str()) != 0) writeErrno_ = errno;
    if (writeErrno_ != 0) {
      ::unlink(temporary_.c_str());
    } else {
      const std::filesystem::path folder = std::filesystem::path(target_).parent_path();
      writeErrno_ = SyncFolder(folder.empty() ? "." : folder.string());
    }
    temporary_.clear();
  }
  if (writeErrno_ != 0) {
    error = std::strerror(writeErrno_);
    return false;
  }
  return true;
}

void OutputFile::Discard() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

}  // namespace wl::cli
