#include "platform/btrieve/file_bytes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include "platform/btrieve/status.h"

namespace wl::btrieve {

util::Result<FileBytes> FileBytes::Read(int fd, std::size_t size) {
  // Plain pages on purpose: with huge-page advice the copy filled faster, but a whole
  // conversion then spent more system time than that saved. Not value-initialised: every byte
  // is read into before it is used, and clearing a large file's copy first would cost a pass.
  std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[size == 0 ? 1 : size]);
  if (!block) {
    return util::Status::Error(
        kStatusIoError, "no memory for a copy of the file (" + std::to_string(size) + " bytes)");
  }
  (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);  // advice only
  std::size_t filled = 0;
  while (filled < size) {
    ssize_t got = ::pread(fd, block.get() + filled, size - filled, static_cast<off_t>(filled));
    if (got < 0) {
      if (errno == EINTR) continue;
      return util::Status::Error(kStatusIoError, "read error at byte " + std::to_string(filled) +
                                                     ": " + std::strerror(errno));
    }
    if (got == 0) {
      return util::Status::Error(kStatusIoError,
                                 "the file shrank while it was read: it ended after " +
                                     std::to_string(filled) + " of the " + std::to_string(size) +
                                     " bytes it had when opened");
    }
    filled += static_cast<std::size_t>(got);
  }
  FileBytes bytes;
  bytes.data_ = std::move(block);
  bytes.size_ = size;
  return bytes;
}

}  // namespace wl::btrieve
