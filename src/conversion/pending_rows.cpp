#include "conversion/pending_rows.h"

namespace wl::conversion {

PendingRows::Row& PendingRows::Push(std::uint64_t number, Table table) {
  if (!rows_) rows_ = std::make_unique<Row[]>(kCapacity);
  Row& row = rows_[(head_ + size_) % kCapacity];
  ++size_;
  row.number = number;
  row.table = table;
  return row;
}

void PendingRows::DropThrough(std::uint64_t committed) {
  while (size_ > 0 && rows_[head_].number <= committed) {
    head_ = (head_ + 1) % kCapacity;
    --size_;
  }
}

}  // namespace wl::conversion
