#include "platform/btrieve/file_bytes.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <mutex>
#include <utility>

#include "platform/btrieve/status.h"

namespace wl::btrieve {

namespace {

// Buffers are carved from chunks of this size, placed at multiples of it, so that a chunk can
// be backed by one large page (one fault and one clearing for eight extents, not 512 faults).
constexpr std::size_t kChunkSize = std::size_t{2} << 20;

constexpr std::size_t kAnyAmount = std::numeric_limits<std::size_t>::max();

// The buffers of every open file. A buffer given back is kept for the next file's reads while
// the buffers in use and the idle ones together stay within one file's bound: reading into
// memory already taken spares the kernel clearing fresh pages, which costs as much as the
// read itself. Past that, an idle buffer's memory goes back to the system and its address
// space is kept for reuse. Files may be opened on several threads, hence the lock (taken only
// when an extent is read).
class BufferPool {
 public:
  // A buffer, or nullptr when there is no memory or `within` bytes are in use already.
  std::uint8_t* Take(std::size_t within) {
    std::lock_guard<std::mutex> lock(mutex_);
    if ((inUse_ + 1) * FileBytes::kExtentSize > within) return nullptr;
    if (warm_.empty() && cold_.empty() && !AddChunk()) return nullptr;
    std::vector<std::uint8_t*>& from = warm_.empty() ? cold_ : warm_;
    std::uint8_t* buffer = from.back();
    from.pop_back();
    ++inUse_;
    return buffer;
  }

  void Give(std::uint8_t* buffer) {
    std::lock_guard<std::mutex> lock(mutex_);
    --inUse_;
    if ((inUse_ + warm_.size() + 1) * FileBytes::kExtentSize <= FileBytes::kResidentLimit) {
      warm_.push_back(buffer);
      return;
    }
    (void)::madvise(buffer, FileBytes::kExtentSize, MADV_DONTNEED);
    cold_.push_back(buffer);
  }

 private:
  bool AddChunk() {
    // Twice the size, to cut a chunk at a multiple of its size out of it.
    void* address = ::mmap(nullptr, 2 * kChunkSize, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (address == MAP_FAILED) return false;
    const auto start = reinterpret_cast<std::uintptr_t>(address);
    const std::uintptr_t aligned = (start + kChunkSize - 1) & ~(std::uintptr_t{kChunkSize} - 1);
    if (aligned > start) ::munmap(address, aligned - start);
    if (aligned + kChunkSize < start + 2 * kChunkSize) {
      ::munmap(reinterpret_cast<void*>(aligned + kChunkSize), start + kChunkSize - aligned);
    }
    auto* chunk = reinterpret_cast<std::uint8_t*>(aligned);
    (void)::madvise(chunk, kChunkSize, MADV_HUGEPAGE);
    // Taken from the front first: the chunk's memory is then touched in order.
    for (std::size_t offset = kChunkSize; offset > 0; offset -= FileBytes::kExtentSize)
      cold_.push_back(chunk + offset - FileBytes::kExtentSize);
    return true;
  }

  std::mutex mutex_;
  std::vector<std::uint8_t*> warm_;  // idle, memory still taken
  std::vector<std::uint8_t*> cold_;  // idle, address space only
  std::size_t inUse_ = 0;
};

// Never destroyed: files may be closed while the program ends.
BufferPool& Pool() {
  static BufferPool* pool = new BufferPool();
  return *pool;
}

}  // namespace

FileBytes::FileBytes(FileBytes&& other) noexcept {
  *this = std::move(other);
}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
  if (this == &other) return *this;
  Release();
  fd_ = std::move(other.fd_);
  size_ = other.size_;
  pageSize_ = other.pageSize_;
  pagesShift_ = other.pagesShift_;
  pagesMask_ = other.pagesMask_;
  residentLimit_ = other.residentLimit_;
  maxBuffers_ = other.maxBuffers_;
  wholePages_ = other.wholePages_;
  owned_ = std::move(other.owned_);
  contiguous_ = other.contiguous_ != nullptr ? owned_.data() : nullptr;
  resident_ = std::move(other.resident_);
  used_ = std::move(other.used_);
  pins_ = std::move(other.pins_);
  filled_ = std::move(other.filled_);
  bufferOf_ = std::move(other.bufferOf_);
  buffers_ = std::move(other.buffers_);
  hand_ = other.hand_;
  lastRead_ = other.lastRead_;
  evicted_ = other.evicted_;
  run_ = other.run_;
  keepPassed_ = other.keepPassed_;
  failure_ = std::move(other.failure_);
  evictHook_ = other.evictHook_;
  evictOwner_ = other.evictOwner_;
  other.buffers_.clear();
  other.contiguous_ = nullptr;
  return *this;
}

FileBytes::~FileBytes() {
  Release();
}

void FileBytes::Release() {
  for (const Buffer& buffer : buffers_)
    Pool().Give(buffer.bytes);
  buffers_.clear();
}

util::Result<FileBytes> FileBytes::Open(util::UniqueFd fd, std::size_t size,
                                        std::size_t residentLimit) {
  FileBytes bytes;
  bytes.fd_ = std::move(fd);
  bytes.size_ = size;
  bytes.residentLimit_ = residentLimit;
  bytes.SetPageSize(bytes.pageSize_);
  return bytes;
}

FileBytes FileBytes::Of(std::vector<std::uint8_t> bytes) {
  FileBytes result;
  result.owned_ = std::move(bytes);
  result.size_ = result.owned_.size();
  result.SetPageSize(result.pageSize_);
  return result;
}

void FileBytes::SetPageSize(std::uint32_t pageSize) {
  Release();
  pageSize_ = pageSize;
  wholePages_ = size_ / pageSize;
  pagesShift_ = 0;
  while ((std::size_t{pageSize} << (pagesShift_ + 1)) <= kExtentSize)
    ++pagesShift_;
  pagesMask_ = (std::size_t{1} << pagesShift_) - 1;
  if (!owned_.empty() || fd_.Get() < 0) {
    contiguous_ = owned_.empty() ? nullptr : owned_.data();
    return;
  }
  const std::size_t extents = (size_ + ExtentBytes() - 1) / ExtentBytes();
  // A few buffers at least: a caller may hold a page of a few extents at once.
  maxBuffers_ = std::max<std::size_t>(residentLimit_ / kExtentSize, 4);
  resident_.assign(extents, nullptr);
  used_.assign(extents, 0);
  pins_.assign(extents, 0);
  filled_.assign(extents, kUnread);
  bufferOf_.assign(extents, kNoBuffer);
  hand_ = 0;
  lastRead_ = kNoExtent;
  evicted_ = false;
  run_ = 0;
}

const std::uint8_t* FileBytes::PageStartOf(const std::uint8_t* byte) const {
  const std::uint8_t* base =
      contiguous_ != nullptr
          ? contiguous_
          : reinterpret_cast<const std::uint8_t*>(reinterpret_cast<std::uintptr_t>(byte) &
                                                  ~(std::uintptr_t{kExtentSize} - 1));
  return base + static_cast<std::size_t>(byte - base) / pageSize_ * pageSize_;
}

const std::uint8_t* FileBytes::PageSlow(std::size_t page) const {
  // Page answered the pages held whole at open and the extents wholly read; here the extent
  // is unread, or came back short.
  const std::size_t extent = page >> pagesShift_;
  if (filled_[extent] == kUnread) ReadExtent(extent);
  if (resident_[extent] != nullptr) return Page(page);
  const std::size_t end = ((page & pagesMask_) + 1) * pageSize_;
  if (filled_[extent] == kUnread || filled_[extent] < end) return nullptr;
  used_[extent] = 1;
  return buffers_[bufferOf_[extent]].bytes + (page & pagesMask_) * pageSize_;
}

bool FileBytes::Load(std::size_t offset, std::size_t length) const {
  if (offset > size_ || length > size_ - offset) return false;
  if (contiguous_ != nullptr || length == 0) return true;
  const std::size_t extentBytes = ExtentBytes();
  const std::size_t end = offset + length;
  for (std::size_t extent = offset / extentBytes; extent <= (end - 1) / extentBytes; ++extent) {
    if (filled_[extent] == kUnread) ReadExtent(extent);
    const std::size_t start = extent * extentBytes;
    const std::size_t needed = std::min(end, start + extentBytes) - start;
    if (filled_[extent] == kUnread || filled_[extent] < needed) return false;
  }
  return true;
}

bool FileBytes::Read(std::size_t offset, std::size_t length, std::uint8_t* out) const {
  if (offset > size_ || length > size_ - offset) return false;
  if (fd_.Get() < 0) {
    std::copy_n(owned_.data() + offset, length, out);
    return true;
  }
  std::size_t got = 0;
  while (got < length) {
    const ssize_t n = ::pread(fd_.Get(), out + got, length - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      failure_ = "read error at byte " + std::to_string(offset + got) + ": " + std::strerror(errno);
      return false;
    }
    if (n == 0) {
      failure_ = "the file shrank after it was opened: it ends at byte " +
                 std::to_string(offset + got) + " of the " + std::to_string(size_) + " it had then";
      return false;
    }
    got += static_cast<std::size_t>(n);
  }
  return true;
}

std::uint32_t FileBytes::Evict() const {
  // Twice round at most: the first pass may only clear the marks of use.
  for (std::size_t step = 0; step < 2 * buffers_.size(); ++step) {
    if (hand_ >= buffers_.size()) hand_ = 0;
    const std::size_t at = hand_++;
    const std::size_t extent = buffers_[at].extent;
    // A short extent keeps its buffer: what it held is all there is of it.
    if (pins_[extent] != 0 || resident_[extent] == nullptr) continue;
    if (used_[extent] != 0) {
      used_[extent] = 0;
      continue;
    }
    evicted_ = true;
    return Drop(extent);
  }
  return kNoBuffer;
}

std::uint32_t FileBytes::Drop(std::size_t extent) const {
  if (evictHook_ != nullptr) {
    evictHook_(evictOwner_, extent << pagesShift_, resident_[extent],
               std::min(std::size_t{1} << pagesShift_, wholePages_ - (extent << pagesShift_)));
  }
  const std::uint32_t at = bufferOf_[extent];
  resident_[extent] = nullptr;
  filled_[extent] = kUnread;
  bufferOf_[extent] = kNoBuffer;
  return at;
}

bool FileBytes::InOrder(std::size_t extent) const {
  // Extents in memory between the last one read and this one were passed on the way.
  bool onward = lastRead_ != kNoExtent && extent > lastRead_ && extent - lastRead_ <= kStreamGap;
  for (std::size_t passed = lastRead_ + 1; onward && passed < extent; ++passed)
    onward = resident_[passed] != nullptr;
  run_ = onward ? run_ + 1 : 0;
  return onward;
}

std::uint32_t FileBytes::BufferFor(std::size_t extent) const {
  // A walk in file order takes the buffer it filled a few extents back: those bytes are
  // behind it, and the buffer is still in the processor's cache, where the read copies
  // several times faster than into memory not touched for long.
  std::uint32_t at = kNoBuffer;
  if (run_ >= kStreamRun && !keepPassed_ && extent >= kStreamBehind) {
    const std::size_t behind = extent - kStreamBehind;
    if (pins_[behind] == 0 && resident_[behind] != nullptr) at = Drop(behind);
  }
  // A fresh buffer below the bounds; else one of this file's own (reading on another thread,
  // another file's buffers are not this one's to take).
  std::uint8_t* fresh = nullptr;
  if (at == kNoBuffer && buffers_.size() < maxBuffers_) {
    fresh = Pool().Take(buffers_.size() * kExtentSize < kMinResident ? kAnyAmount : kResidentLimit);
  }
  if (at == kNoBuffer && fresh == nullptr) at = Evict();
  if (at == kNoBuffer) {
    // Every buffer is held: the pins are few, so this stays bounded.
    if (fresh == nullptr) fresh = Pool().Take(kAnyAmount);
    if (fresh == nullptr) {
      failure_ = "no memory for the file's bytes (" + std::to_string(kExtentSize) + " bytes)";
      return kNoBuffer;
    }
    at = static_cast<std::uint32_t>(buffers_.size());
    buffers_.push_back({fresh, extent});
  }
  buffers_[at].extent = extent;
  bufferOf_[extent] = at;
  return at;
}

std::size_t FileBytes::ReadInto(std::size_t first, std::size_t extents, std::size_t want) const {
  const std::size_t extentBytes = ExtentBytes();
  const std::size_t start = first * extentBytes;
  std::size_t got = 0;
  while (got < want) {
    iovec parts[kReadAhead];
    int count = 0;
    for (std::size_t i = got / extentBytes; i < extents; ++i) {
      const std::size_t from = i == got / extentBytes ? got % extentBytes : 0;
      const std::size_t to = std::min(extentBytes, want - i * extentBytes);
      parts[count++] = {buffers_[bufferOf_[first + i]].bytes + from, to - from};
    }
    const ssize_t n = ::preadv(fd_.Get(), parts, count, static_cast<off_t>(start + got));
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
  return got;
}

void FileBytes::Settle(std::size_t extent, std::size_t got, std::size_t want) const {
  filled_[extent] = static_cast<std::uint32_t>(got);
  used_[extent] = 1;
  if (got == want) {
    resident_[extent] = buffers_[bufferOf_[extent]].bytes;
    return;
  }
  // A short extent keeps its buffer: what it held is all there is of it.
  if (got == 0) GiveBack(extent);
}

void FileBytes::GiveBack(std::size_t extent) const {
  // The last buffer takes its place.
  const std::uint32_t at = bufferOf_[extent];
  bufferOf_[extent] = kNoBuffer;
  Pool().Give(buffers_[at].bytes);
  if (at + 1 != buffers_.size()) {
    buffers_[at] = buffers_.back();
    if (bufferOf_[buffers_[at].extent] != kNoBuffer) bufferOf_[buffers_[at].extent] = at;
  }
  buffers_.pop_back();
}

void FileBytes::GiveBackIdle() const {
  std::size_t kept = 0;
  for (std::size_t at = 0; at < buffers_.size(); ++at) {
    const Buffer buffer = buffers_[at];
    const bool held = bufferOf_[buffer.extent] == at;
    // A short extent keeps its buffer: what it held is all there is of it.
    if (held && resident_[buffer.extent] != nullptr && pins_[buffer.extent] == 0) {
      Drop(buffer.extent);
      Pool().Give(buffer.bytes);
      continue;
    }
    if (held) bufferOf_[buffer.extent] = static_cast<std::uint32_t>(kept);
    buffers_[kept++] = buffer;
  }
  buffers_.resize(kept);
  hand_ = 0;
  lastRead_ = kNoExtent;
  run_ = 0;
  // The file no longer fits in what it holds: a page needed now costs its own extent.
  evicted_ = true;
}

void FileBytes::ReadExtent(std::size_t extent) const {
  const std::size_t extentBytes = ExtentBytes();
  const std::size_t extents = resident_.size();
  // Unread extents around it come along (none that is pinned or held): in file order the ones
  // that follow; while the file has fitted in its buffers, the rest of its aligned group,
  // which it would read one by one anyway. Once it has not, a page needed out of order costs
  // one extent: a walk in key order then misses at every step. A quarter of the file's buffers at
  // most, so that reading ahead never takes the place of what a walk still stands on.
  const std::size_t most = std::clamp<std::size_t>(maxBuffers_ / 4, 1, kReadAhead);
  const auto unread = [&](std::size_t e) { return filled_[e] == kUnread && pins_[e] == 0; };
  const bool inOrder = InOrder(extent);
  const bool fits = !evicted_;
  std::size_t first = extent;
  std::size_t count = 1;
  if (inOrder || fits) {
    const std::size_t groupStart = extent / kReadAhead * kReadAhead;
    const std::size_t end = std::min(extents, inOrder ? extent + most : groupStart + kReadAhead);
    while (count < most && first + count < end && unread(first + count))
      ++count;
    while (!inOrder && count < most && first > groupStart && unread(first - 1)) {
      --first;
      ++count;
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (BufferFor(first + i) != kNoBuffer) continue;
    // No memory: the ones with a buffer are read, when they reach the one asked for.
    if (first + i <= extent) {
      for (std::size_t j = 0; j < i; ++j)
        GiveBack(first + j);
      return;
    }
    count = i;
    break;
  }
  lastRead_ = first + count - 1;
  const std::size_t start = first * extentBytes;
  const std::size_t want = std::min(count * extentBytes, size_ - start);
  const std::size_t got = ReadInto(first, count, want);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t begin = i * extentBytes;
    const std::size_t wanted = std::min(extentBytes, want - std::min(want, begin));
    Settle(first + i, std::min(wanted, got - std::min(got, begin)), wanted);
  }
}

}  // namespace wl::btrieve
