#include "platform/btrieve/file_bytes.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/btrieve/status.h"

namespace wl::btrieve {

void UnmapBytes::operator()(std::uint8_t* address) const {
  if (address != nullptr && length != 0) ::munmap(address, length);
}

util::Result<FileBytes> FileBytes::Open(util::UniqueFd fd, std::size_t size) {
  FileBytes bytes;
  bytes.size_ = size;
  if (size == 0) {
    bytes.complete_ = true;
    return bytes;
  }
  // Address space only: memory is taken page by page as extents are read into it, so a file
  // costs what a reader touches, and an extent lives at a fixed place (the pages handed out
  // stay valid while the file is open).
  void* address = ::mmap(nullptr, size, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (address == MAP_FAILED) {
    return util::Status::Error(
        kStatusIoError, "no memory for the file's bytes (" + std::to_string(size) + " bytes)");
  }
  bytes.data_ = std::unique_ptr<std::uint8_t, UnmapBytes>(static_cast<std::uint8_t*>(address),
                                                          UnmapBytes{size});
  // Large pages: a walk that reads the whole file then takes a few hundred faults, not tens of
  // thousands. Advice only; without it the bytes are the same.
  (void)::madvise(address, size, MADV_HUGEPAGE);
  bytes.filled_.assign((size + kExtentSize - 1) >> kExtentShift, kUnread);
  bytes.fd_ = std::move(fd);
  return bytes;
}

FileBytes FileBytes::Of(std::vector<std::uint8_t> bytes) {
  FileBytes result;
  result.owned_ = std::move(bytes);
  result.size_ = result.owned_.size();
  result.data_ = std::unique_ptr<std::uint8_t, UnmapBytes>(result.owned_.data(), UnmapBytes{0});
  result.complete_ = true;
  return result;
}

bool FileBytes::LoadSlow(std::size_t offset, std::size_t length) const {
  const std::size_t end = offset + length;
  for (std::size_t extent = offset >> kExtentShift; extent <= (end - 1) >> kExtentShift; ++extent) {
    if (filled_[extent] == kUnread) ReadExtent(extent);
    const std::size_t start = extent << kExtentShift;
    const std::size_t needed = std::min(end, start + kExtentSize) - start;
    if (filled_[extent] < needed) return false;
  }
  return true;
}

void FileBytes::ReadExtent(std::size_t extent) const {
  const std::size_t start = extent << kExtentShift;
  const std::size_t want = std::min(kExtentSize, size_ - start);
  std::size_t got = 0;
  while (got < want) {
    const ssize_t n =
        ::pread(fd_.Get(), data_.get() + start + got, want - got, static_cast<off_t>(start + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      failure_ = "read error at byte " + std::to_string(start + got) + ": " + std::strerror(errno);
      break;
    }
    if (n == 0) {
      failure_ = "the file shrank after it was opened: it ends at byte " +
                 std::to_string(start + got) + " of the " + std::to_string(size_) + " it had then";
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  filled_[extent] = static_cast<std::uint32_t>(got);
}

}  // namespace wl::btrieve
