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

void WalkMarks::ClearBlock(std::uint64_t* block) const {
  std::fill(block + 1, block + 1 + words_, 0);
  block[0] = generation_;
}

}  // namespace wl::btrieve
