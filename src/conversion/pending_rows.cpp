#include "conversion/pending_rows.h"

#include <algorithm>

namespace wl::conversion {

void PendingRows::DropThrough(std::uint64_t committed) {
  if (size_ == 0) return;
  // The numbers run on by one from the oldest row kept.
  const std::uint64_t oldest = rows_[head_].number;
  if (committed < oldest) return;
  const std::size_t dropped = static_cast<std::size_t>(
      std::min<std::uint64_t>(committed - oldest + 1, static_cast<std::uint64_t>(size_)));
  head_ = (head_ + dropped) & (kCapacity - 1);
  size_ -= dropped;
}

}  // namespace wl::conversion
