#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace wl::btrieve {

// Where and why one read met damage: the page at fault (a number a reference may name; 0 for
// the control record) and a sentence for people.
struct DamageNote {
  std::uint32_t page = 0;
  std::string reason;
};

// What the reads of one open file met of damage (btrcall.h DamageFactsOf), for the line a
// report gives each damaged file. The lists are bounded so that a file damaged everywhere
// cannot make them grow with every read.
struct DamageFacts {
  static constexpr std::size_t kMaxPages = 64;

  // The distinct pages where a read answered status 2, the first kMaxPages in the order met.
  std::vector<std::uint32_t> pages;
  std::uint64_t pageTotal = 0;     // how many distinct pages that is in all
  std::uint64_t damagedReads = 0;  // calls that answered status 2
  std::string lastReason;          // the reason of the last of them; empty when none did
  // Salvage only: the pages it skipped as damaged, the first kMaxPages in page order (all of
  // them are counted in SalvageCounts::damagedPages).
  std::vector<std::uint32_t> skippedPages;
};

}  // namespace wl::btrieve
