#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

namespace wl::util {

// A file descriptor that is closed once, by its owner going away. Closing keeps errno as it
// was, so that the failure that made a caller give the descriptor up can still be read.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { Reset(); }

  int Get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

  // Gives the descriptor to a new owner (an fdopen'd stream, say); this one then holds none.
  int Release() { return std::exchange(fd_, -1); }

  void Reset(int fd = -1) {
    if (fd_ >= 0) {
      const int saved = errno;
      ::close(fd_);
      errno = saved;
    }
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

// Makes what is written to the file (or, with O_DIRECTORY among `flags`, the names in the
// folder) at `path` durable: 0, or the errno. A file system that cannot sync says EINVAL; what
// it keeps then stands.
inline int SyncPath(const std::string& path, int flags = O_RDONLY) {
  const UniqueFd fd(::open(path.c_str(), flags | O_CLOEXEC));
  if (!fd) return errno;
  return ::fsync(fd.Get()) == 0 || errno == EINVAL ? 0 : errno;
}

}  // namespace wl::util
