#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What the record manager can tell of one open file beyond its statuses, in the words the rest
// of the system reads. The gateway fills these from the linked engine's own accounts, so that
// nothing above legacy needs the engine's headers.

namespace wl::legacy {

// What a salvage of one file found: the header's record count, the live records found in sound
// data pages (and of those, the ones read without their unsound variable part), the pages that
// may have held records and were skipped, whether the 5.x free-slot chain ended cleanly, and
// the slots left out as free by their bytes rather than by the file's own bookkeeping.
struct SalvageCounts {
  std::uint32_t claimedRecords = 0;
  std::uint64_t salvagedRecords = 0;
  std::uint64_t damagedRecords = 0;
  std::uint64_t damagedPages = 0;
  bool freeChainBroken = false;
  std::uint64_t freeSlotsSkipped = 0;
};

// What the reads of one open file met of damage since it was opened. Both page lists are
// bounded by the engine (the first pages met, in that order; for salvage, the first pages
// skipped, in page order), so a file damaged everywhere cannot make them grow with every read.
struct DamageFacts {
  std::vector<std::uint32_t> pages;         // distinct pages where a read answered status 2
  std::uint64_t pageTotal = 0;              // how many distinct pages that is in all
  std::uint64_t damagedReads = 0;           // reads that answered status 2
  std::string lastReason;                   // the last of them's reason; empty when none did
  std::vector<std::uint32_t> skippedPages;  // salvage only
};

}  // namespace wl::legacy
