#pragma once

// The index pages and record slots one walk has met, so that a walk that comes back to either
// ends as damage instead of giving records again. A walk is one Get First or Get Greater or
// Equal and the Get Next calls after it; the next walk starts by moving a generation stamp on,
// so a conversion's many short walks pay nothing for clearing what earlier walks met.

#include <cstdint>
#include <vector>

namespace wl::btrieve {

class WalkMarks {
 public:
  // Starts a walk of a file of `pages` pages (numbers a reference may name) holding
  // `slotsPerPage` record slots each. Memory is sized on first use, in proportion to `pages`.
  void Begin(std::uint32_t pages, std::uint32_t slotsPerPage);
  // Each answers true the first time the walk meets the page (or slot), false after.
  // REQUIRES: Begin was called; page < pages, slot < slotsPerPage.
  // Inline: a walk asks PassSlot once per record.
  bool EnterPage(std::uint32_t page) {
    if (pageStamp_[page] == generation_) return false;
    pageStamp_[page] = generation_;
    return true;
  }
  bool PassSlot(std::uint32_t page, std::uint32_t slot) {
    std::uint64_t* block = slotBlocks_.data() + std::size_t{page} * (words_ + 1);
    if (block[0] != generation_) ClearBlock(block);
    std::uint64_t& word = block[1 + slot / 64];
    const std::uint64_t bit = std::uint64_t{1} << (slot % 64);
    if (word & bit) return false;
    word |= bit;
    return true;
  }

  // Asks the processor for a page's slot bits ahead of PassSlot; changes nothing.
  void Prefetch(std::uint32_t page) const {
    if (page < pages_) __builtin_prefetch(slotBlocks_.data() + std::size_t{page} * (words_ + 1));
  }

 private:
  // Gives a page's slot bits to the current walk, none of them set.
  void ClearBlock(std::uint64_t* block) const;

  std::uint32_t generation_ = 0;
  std::uint32_t pages_ = 0;
  std::uint32_t words_ = 0;  // 64-bit words of slot bits per page
  std::vector<std::uint32_t> pageStamp_;
  // Per page, one word holding the generation its bits belong to, then its slot bits: a slot's
  // stamp and bit share a cache line, which a walk landing all over the file notices.
  std::vector<std::uint64_t> slotBlocks_;
};

}  // namespace wl::btrieve
