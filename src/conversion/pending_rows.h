#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "conversion/conversion_run.h"
#include "legacy/event_records.h"

namespace wl::conversion {

// The rows stored but not yet known to be committed, each kept just well enough to name it
// should its commit fail: its number (as the database counts successful Updates), its table,
// the old record's address and its linking fields as raw bytes. A fixed ring: nothing is allocated
// per row, and a full ring is the caller's cue to drop the rows committed meanwhile.
class PendingRows {
 public:
  static constexpr std::size_t kCapacity = std::size_t{1} << 15;  // a power of two
  static constexpr std::size_t kKeyWidth = legacy::kLinkVehicleKey.width;
  static constexpr std::size_t kDateWidth = legacy::kLinkEventDate.width;
  static constexpr std::size_t kNumberWidth = legacy::kMaintenanceEventNumber.width;

  // Left uninitialised until pushed: the ring is not cleared when it is made.
  struct Row {
    std::uint64_t number;
    Table table;
    RecordAddress address;  // of the old record the row came from
    // VehicleKey, EventDate and EventNumber back to back; only the key for a vehicle row.
    std::array<char, kKeyWidth + kDateWidth + kNumberWidth> link;

    std::string_view VehicleKey() const { return {link.data(), kKeyWidth}; }
    std::string_view EventDate() const { return {link.data() + kKeyWidth, kDateWidth}; }
    std::string_view EventNumber() const {
      return {link.data() + kKeyWidth + kDateWidth, kNumberWidth};
    }
  };

  bool Full() const { return size_ == kCapacity; }
  std::size_t Size() const { return size_; }

  // REQUIRES: !Full(); each number is one more than the one pushed before (or the first
  // since Clear). Returns the row, to fill in its link.
  Row& Push(std::uint64_t number, Table table, RecordAddress address) {
    if (!rows_) rows_ = std::make_unique_for_overwrite<Row[]>(kCapacity);
    Row& row = rows_[(head_ + size_) & (kCapacity - 1)];
    ++size_;
    row.number = number;
    row.table = table;
    row.address = address;
    return row;
  }
  // Forgets the rows numbered up to `committed`.
  void DropThrough(std::uint64_t committed);
  void Clear() { size_ = 0; }
  // REQUIRES: Size() > 0.
  void DropOldest() {
    head_ = (head_ + 1) & (kCapacity - 1);
    --size_;
  }

  // Calls `f` on every row kept, oldest first.
  template <typename F>
  void ForEach(F&& f) const {
    for (std::size_t i = 0; i < size_; ++i)
      f(rows_[(head_ + i) & (kCapacity - 1)]);
  }

 private:
  std::unique_ptr<Row[]> rows_;  // allocated at the first row
  std::size_t head_ = 0;
  std::size_t size_ = 0;
};

}  // namespace wl::conversion
