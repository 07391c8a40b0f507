#pragma once

// A data file's bytes, read on demand into a bounded number of buffers of the process's own.
// Nothing is read at open: a page is read with the run of pages around it (an extent) the
// first time it is needed, and stays while it is used; past the file's bound, the extent
// longest unused that nobody holds gives its buffer to the next one read. So memory does not
// grow with the file, and a walk in file order reads each extent once. Another program may
// shorten, extend or rewrite the file while it is open: a page is read as the file is when
// it is read, and bytes the file no longer holds when they are first needed are not there
// (Page answers nullptr), where a mapping of the file would end the process with a bus error
// on the first touch of a page that is gone.
//
// A page's bytes stay where Page answered them until the next call that may read (Page,
// Load), or for as long as the page is pinned. Not for concurrent use: the record manager
// reaches each open file under its one lock.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "util/status.h"
#include "util/unique_fd.h"

namespace wl::btrieve {

class FileBytes {
 public:
  // The bytes read for a page needed out of file order: small, because a walk in key order
  // through a file larger than its bound misses at every step, and each miss copies an
  // extent. Buffers are this size and lie at multiples of it.
  static constexpr std::size_t kExtentShift = 16;
  static constexpr std::size_t kExtentSize = std::size_t{1} << kExtentShift;
  // Extents read at once when the one before was the last read: a walk in file order pays
  // one read per 256 KiB.
  static constexpr std::size_t kReadAhead = 4;
  // The memory the bytes of all open files may take together, and one file's at most (more
  // only while cursors pin more extents than fit). A file may always take kMinResident, so that
  // a file opened after others filled the bound still keeps its working set: the picture file
  // of a 10,000-vehicle fleet (28 MB), read after the part file took the bound, stays whole.
  static constexpr std::size_t kResidentLimit = std::size_t{256} << 20;
  static constexpr std::size_t kMinResident = std::size_t{32} << 20;

  // Called with the first page of an extent and its bytes just before its buffer goes to
  // another extent: what was learned from those bytes must be learned again.
  using EvictHook = void (*)(void* owner, std::size_t firstPage, const std::uint8_t* bytes,
                             std::size_t pages);

  FileBytes() = default;
  FileBytes(FileBytes&& other) noexcept;
  FileBytes& operator=(FileBytes&& other) noexcept;
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;
  ~FileBytes();

  // The file's size as measured at open.
  std::size_t size() const { return size_; }

  // Takes the open file `fd` whose fstat gave `size`; reads nothing yet. Its bytes take at most
  // `residentLimit` bytes of memory (at least a few extents).
  static util::Result<FileBytes> Open(util::UniqueFd fd, std::size_t size,
                                      std::size_t residentLimit = kResidentLimit);
  // Bytes already in memory, all present.
  static FileBytes Of(std::vector<std::uint8_t> bytes);

  // Pages are `pageSize` bytes (512 until set); an extent holds a power of two of them. Bytes
  // read before are read again when next needed.
  void SetPageSize(std::uint32_t pageSize);

  // The bytes of page `page`, or nullptr when the file (as measured at open) does not hold it
  // whole, the file no longer holds it or a read failed (LoadFailure says why). An extent that
  // came back short is not read again while the file is open: what was missing stays missing.
  const std::uint8_t* Page(std::size_t page) const {
    if (page >= wholePages_) return nullptr;
    if (contiguous_ != nullptr) return contiguous_ + page * pageSize_;
    const std::size_t extent = page >> pagesShift_;
    if (resident_[extent] != nullptr) {
      used_[extent] = 1;
      return resident_[extent] + (page & pagesMask_) * pageSize_;
    }
    return PageSlow(page);
  }
  // The bytes of page `page` when they are in memory now; nullptr otherwise. Reads nothing.
  const std::uint8_t* Resident(std::size_t page) const {
    if (page >= wholePages_) return nullptr;
    if (contiguous_ != nullptr) return contiguous_ + page * pageSize_;
    const std::uint8_t* bytes = resident_[page >> pagesShift_];
    return bytes == nullptr ? nullptr : bytes + (page & pagesMask_) * pageSize_;
  }
  // Keeps the extent of `page` in memory until as many Unpin calls. REQUIRES: Page(page) gave
  // bytes since the last call that may read.
  void Pin(std::size_t page) const {
    if (contiguous_ == nullptr) ++pins_[page >> pagesShift_];
  }
  void Unpin(std::size_t page) const {
    if (contiguous_ == nullptr) --pins_[page >> pagesShift_];
  }
  // The start of the page that holds `byte`, a byte Page answered.
  const std::uint8_t* PageStartOf(const std::uint8_t* byte) const;

  // Whether bytes [offset, offset + length) of the file (as measured at open) can be read
  // now, reading the extents that hold them. False past the size measured at open, or when
  // the file no longer holds them or a read failed (LoadFailure says why).
  bool Load(std::size_t offset, std::size_t length) const;
  // Copies bytes [offset, offset + length) to `out`, reading past the buffers; false as Load.
  bool Read(std::size_t offset, std::size_t length, std::uint8_t* out) const;
  // Why bytes could not be read; empty while every read succeeded.
  const std::string& LoadFailure() const { return failure_; }

  // From now on, a read in file order keeps the extents it passes, as any other read does.
  void KeepPassedExtents() const { keepPassed_ = true; }

  // Gives the buffers of every extent wholly read that nobody pins back to the pool, for the
  // next file's reads: for a reader that is done with the file for a while. They are read
  // again when next needed.
  void GiveBackIdle() const;

  void SetEvictHook(EvictHook hook, void* owner) {
    evictHook_ = hook;
    evictOwner_ = owner;
  }

  // The memory this file's buffers take, in bytes.
  std::size_t MemoryHeld() const { return buffers_.size() * kExtentSize; }

 private:
  static constexpr std::uint32_t kUnread = 0xFFFFFFFFu;
  static constexpr std::uint32_t kNoBuffer = 0xFFFFFFFFu;
  static constexpr std::size_t kNoExtent = ~std::size_t{0};
  // This many reads one after the other in file order make a walk in file order; it then
  // gives up the buffers it left this many extents (two reads) behind.
  static constexpr std::size_t kStreamRun = 4;
  static constexpr std::size_t kStreamBehind = 2 * kReadAhead;
  // A read that follows the last one by at most this many extents, all of them in memory,
  // continues its run.
  static constexpr std::size_t kStreamGap = 8 * kReadAhead;

  struct Buffer {
    std::uint8_t* bytes;
    std::size_t extent;
  };

  const std::uint8_t* PageSlow(std::size_t page) const;
  // Reads `extent` into a buffer, with the unread extents after it when the walk goes in file
  // order.
  void ReadExtent(std::size_t extent) const;
  // A buffer for reading `extent`: the one a walk in file order left behind, a fresh one below
  // the bounds, else one of this file's own; kNoBuffer when there is no memory (failure_ says
  // so).
  std::uint32_t BufferFor(std::size_t extent) const;
  // Reads [start, start + want) into the buffers of `extents` extents from `first`; answers the
  // bytes read (fewer when the file ended or a read failed: failure_ says so).
  std::size_t ReadInto(std::size_t first, std::size_t extents, std::size_t want) const;
  // Marks an extent read with `got` of its `want` bytes.
  void Settle(std::size_t extent, std::size_t got, std::size_t want) const;
  // Gives an extent's buffer back to the pool, the extent left unread.
  void GiveBack(std::size_t extent) const;
  // A buffer for a new extent: a fresh one below the bound, else the one the clock hand
  // finds unused and unpinned; kNoBuffer when every buffer is pinned or short.
  std::uint32_t Evict() const;
  // Gives up the buffer of the resident `extent` (unpinned), answering it.
  std::uint32_t Drop(std::size_t extent) const;
  // Notes that `extent` is read next: whether it follows the last read in file order (only
  // extents in memory between them).
  bool InOrder(std::size_t extent) const;
  void Release();
  std::size_t ExtentBytes() const { return std::size_t{pageSize_} << pagesShift_; }

  util::UniqueFd fd_;
  std::size_t size_ = 0;
  std::uint32_t pageSize_ = 512;
  std::size_t pagesShift_ = 9;  // pages per extent, log2
  std::size_t pagesMask_ = 511;
  std::size_t residentLimit_ = kResidentLimit;
  std::size_t maxBuffers_ = 0;
  std::size_t wholePages_ = 0;  // of the size measured at open
  // Bytes handed over whole (Of): every page is there.
  const std::uint8_t* contiguous_ = nullptr;
  std::vector<std::uint8_t> owned_;
  // Per extent: its bytes when wholly read and in a buffer; touched since the clock hand last
  // passed; pins; bytes read (kUnread while not in a buffer and not found short); its buffer.
  mutable std::vector<const std::uint8_t*> resident_;
  mutable std::vector<std::uint8_t> used_;
  mutable std::vector<std::uint32_t> pins_;
  mutable std::vector<std::uint32_t> filled_;
  mutable std::vector<std::uint32_t> bufferOf_;
  mutable std::vector<Buffer> buffers_;
  mutable std::size_t hand_ = 0;
  mutable std::size_t lastRead_ = kNoExtent;  // the extent read last
  mutable std::size_t run_ = 0;               // reads in file order before it
  mutable bool keepPassed_ = false;
  // Whether an extent has had to give its buffer to another.
  mutable bool evicted_ = false;
  mutable std::string failure_;
  EvictHook evictHook_ = nullptr;
  void* evictOwner_ = nullptr;
};

}  // namespace wl::btrieve
