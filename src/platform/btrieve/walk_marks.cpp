#include "platform/btrieve/walk_marks.h"

#include <algorithm>

namespace wl::btrieve {

void WalkMarks::Begin(std::uint32_t pages, std::uint32_t slotsPerPage) {
  const std::uint32_t words = (slotsPerPage + 63) / 64;
  if (pages != pages_ || words != words_) {
    pages_ = pages;
    words_ = words;
    pageStamp_.assign(pages, 0);
    slotBlocks_.assign(std::size_t{pages} * (words + 1), 0);
    generation_ = 0;
  }
  if (++generation_ == 0) {
    // Four billion walks later the stamps would come round again: start them afresh.
    std::fill(pageStamp_.begin(), pageStamp_.end(), 0);
    std::fill(slotBlocks_.begin(), slotBlocks_.end(), 0);
    generation_ = 1;
  }
}

bool WalkMarks::EnterPage(std::uint32_t page) {
  if (pageStamp_[page] == generation_) return false;
  pageStamp_[page] = generation_;
  return true;
}

bool WalkMarks::PassSlot(std::uint32_t page, std::uint32_t slot) {
  std::uint64_t* block = slotBlocks_.data() + std::size_t{page} * (words_ + 1);
  if (block[0] != generation_) {
    std::fill(block + 1, block + 1 + words_, 0);
    block[0] = generation_;
  }
  std::uint64_t& word = block[1 + slot / 64];
  const std::uint64_t bit = std::uint64_t{1} << (slot % 64);
  if (word & bit) return false;
  word |= bit;
  return true;
}

}  // namespace wl::btrieve
