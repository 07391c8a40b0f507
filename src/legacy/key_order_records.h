#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "util/huge_pages.h"

namespace wl::legacy {

// The records one walk of an old file delivered, in the order it delivered them (their
// places), each with its address in the file. A part file holds millions: they go in chunks of
// a fixed size, so the records already held never move while more arrive.
class KeyOrderRecords {
 public:
  // Records of `recordLength` bytes. REQUIRES: recordLength > 0.
  explicit KeyOrderRecords(std::size_t recordLength = 1);

  std::size_t RecordLength() const { return recordLength_; }
  std::size_t Size() const { return size_; }
  // Whether one more record can be given a place a 32-bit number names.
  bool HasRoom() const { return size_ < 0xFFFFFFFFu; }

  // Room for one more record at `address`, at place Size() - 1 once this returns; the caller
  // writes all its RecordLength bytes. Throws std::bad_alloc when there is no memory.
  char* Append(std::uint32_t address);
  // Keeps the first `size` records. REQUIRES: size <= Size().
  void Truncate(std::size_t size);

  // REQUIRES: place < Size().
  std::span<const char> Record(std::size_t place) const {
    return {chunks_[place / recordsPerChunk_].get() + (place % recordsPerChunk_) * recordLength_,
            recordLength_};
  }
  std::uint32_t AddressAt(std::size_t place) const { return addresses_[place]; }

 private:
  static constexpr std::size_t kChunkBytes = 2 * util::kHugePageBytes;

  std::size_t recordLength_;
  std::size_t recordsPerChunk_;
  std::size_t size_ = 0;
  std::vector<std::unique_ptr<char[], util::FreeLarge>> chunks_;
  std::vector<std::uint32_t> addresses_;
};

}  // namespace wl::legacy
