#include "platform/btrieve/file_bytes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/btrieve/status.h"

namespace wl::btrieve {

FileBytes::~FileBytes() {
  Release();
}

FileBytes::FileBytes(FileBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
  if (this != &other) {
    Release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

void FileBytes::Release() {
  std::free(data_);
  data_ = nullptr;
  size_ = 0;
}

std::int16_t FileBytes::Read(int fd, std::size_t size, FileBytes* out, std::string* reason) {
  out->Release();
  // Plain pages on purpose: with huge-page advice the copy filled faster, but a whole
  // conversion then spent more system time than that saved.
  auto* block = static_cast<std::uint8_t*>(std::malloc(size == 0 ? 1 : size));
  if (block == nullptr) {
    *reason = "no memory for a copy of the file (" + std::to_string(size) + " bytes)";
    return kStatusIoError;
  }
  (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);  // advice only
  std::size_t filled = 0;
  while (filled < size) {
    ssize_t got = ::pread(fd, block + filled, size - filled, static_cast<off_t>(filled));
    if (got < 0) {
      if (errno == EINTR) continue;
      *reason = "read error at byte " + std::to_string(filled) + ": " + std::strerror(errno);
      std::free(block);
      return kStatusIoError;
    }
    if (got == 0) {
      *reason = "the file shrank while it was read: it ended after " + std::to_string(filled) +
                " of the " + std::to_string(size) + " bytes it had when opened";
      std::free(block);
      return kStatusIoError;
    }
    filled += static_cast<std::size_t>(got);
  }
  out->data_ = block;
  out->size_ = size;
  return kStatusOk;
}

}  // namespace wl::btrieve
