#pragma once

#include <cstdint>

namespace wl::btrieve {

// What a salvage of one file found (salvage.h), for the people who have to trust it.
struct SalvageCounts {
  std::uint32_t claimedRecords = 0;   // the header's record count
  std::uint64_t salvagedRecords = 0;  // live records found in sound data pages
  std::uint64_t damagedRecords = 0;   // of those, read without their unsound variable part
  std::uint64_t damagedPages = 0;     // pages that may have held records, skipped
  bool freeChainBroken = false;       // 5.x: the free-slot chain did not end cleanly
  // Slots left out as free by their bytes (nothing but zeros after the first four; in 5.x,
  // where the free-slot chain is empty or broken and the header counts fewer records than
  // the slots left, nothing but zeros from the eighth byte on) rather than by the chain, the
  // 6.x usage prefix or the header's count of never-used bytes.
  std::uint64_t freeSlotsSkipped = 0;
};

}  // namespace wl::btrieve
