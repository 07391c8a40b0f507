/*
 * Stores fixed-length records in chunks that never move once allocated. A parallel vector holds
 * each record's 32-bit file address. Append hands out the next slot, and Truncate drops the tail.
 */
#include "legacy/key_order_records.h"

#include <algorithm>
#include <utility>

namespace wl::legacy {

// A record longer than kChunkBytes still gets one record per chunk, because recordsPerChunk_ is
// never below 1.
KeyOrderRecords::KeyOrderRecords(std::size_t recordLength)
    : recordLength_(recordLength),
      recordsPerChunk_(std::max<std::size_t>(1, kChunkBytes / recordLength)) {}

char* KeyOrderRecords::Append(std::uint32_t address) {
  // Slot 0 means the last chunk is full or none exists yet, so a fresh chunk must come first.
  const std::size_t slot = size_ % recordsPerChunk_;
  addresses_.push_back(address);
  try {
    if (slot == 0) {
      // Every byte is written before it is read: no need to clear the chunk first.
      std::unique_ptr<char[], util::FreeLarge> chunk(
          static_cast<char*>(util::AllocateLarge(recordsPerChunk_ * recordLength_)));
      chunks_.push_back(std::move(chunk));
    }
  } catch (...) {
    // The address went in before the allocation, so a failed allocation must take it out again to
    // keep addresses_ the same length as size_.
    addresses_.pop_back();
    throw;
  }
  ++size_;
  return chunks_.back().get() + slot * recordLength_;
}

void KeyOrderRecords::Truncate(std::size_t size) {
  size_ = size;
  // Partial chunks are kept by rounding up: 5 records at 4 per chunk keep 2 chunks, and 0 records
  // keep none.
  chunks_.resize((size + recordsPerChunk_ - 1) / recordsPerChunk_);
  addresses_.resize(size);
}

}  // namespace wl::legacy
