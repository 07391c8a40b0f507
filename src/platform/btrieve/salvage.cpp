#include "platform/btrieve/salvage.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <numeric>
#include <string_view>

#include "platform/btrieve/bytes.h"
#include "platform/btrieve/collation.h"
#include "platform/btrieve/file_layout.h"
#include "platform/btrieve/status.h"
#include "util/bytes.h"

namespace wl::btrieve {

using util::ReadU16;
using namespace layout;

namespace {

// The [previous][next] addresses of a record's duplicate pair.
constexpr std::size_t kNextAddress = 4;

// Whether bytes [from, length) of `slot` are all zero. An empty range tells nothing, so it
// answers false: the slot is then kept as a record rather than dropped on no evidence.
bool ZeroFrom(const std::uint8_t* slot, std::size_t from, std::size_t length) {
  if (from >= length) return false;
  return std::all_of(slot + from, slot + length, [](std::uint8_t b) { return b == 0; });
}

}  // namespace

void CopyKeyValue(const FileFacts& facts, const KeyDef& key, const std::uint8_t* slot,
                  std::uint8_t* out) {
  if (slot == nullptr) {
    std::fill_n(out, key.length, std::uint8_t{0});
    return;
  }
  const std::uint8_t* record = slot + facts.slotPrefix;
  for (const SegmentDef& segment : key.segments) {
    std::memcpy(out, record + segment.position, segment.length);
    out += segment.length;
  }
}

SalvagedFile::SalvagedFile(const BtrieveFile& file) : file_(file) {
  // The scan reads the pages in file order, and the records are then read again in key order:
  // what the scan passes is kept for that.
  file_.KeepPassedPages();
  Scan();
  OrderByKeyZero();
}

std::vector<std::uint32_t> SalvagedFile::FreeChain() {
  std::vector<std::uint32_t> free;
  std::uint32_t address = file_.Facts().freeSlotHead;
  // A sound chain meets each slot once; one longer than the file has slots goes round a cycle.
  std::uint64_t stepsLeft = file_.SlotCapacity();
  while (address != kNoPointer) {
    const std::uint8_t* slot = file_.Slot(address);
    if (slot == nullptr || stepsLeft == 0) {
      counts_.freeChainBroken = true;
      break;
    }
    --stepsLeft;
    free.push_back(address);
    address = ReadSwapped32(slot);
  }
  std::sort(free.begin(), free.end());
  free.erase(std::unique(free.begin(), free.end()), free.end());
  return free;
}

void SalvagedFile::Scan() {
  const FileFacts& facts = file_.Facts();
  const bool v6 = facts.version == FormatVersion::kV6;
  const std::uint32_t ps = facts.pageSize;
  const std::uint32_t physlen = facts.physicalRecordLength;
  const std::uint32_t slots = file_.SlotsPerPage();
  counts_.claimedRecords = facts.recordCount;
  counts_.damagedPages = file_.DamagedPages();

  // 5.x keeps no mark in a slot: free slots are those of the chain, and the header says how
  // much of the page being filled has never been used.
  std::vector<std::uint32_t> free;
  bool tailKnown = false;
  std::uint32_t tailSlots = slots;
  if (!v6) {
    free = FreeChain();
    const std::uint32_t room = ps - kDataPageHeader;
    if (file_.DataPage(facts.lastDataPage) != nullptr && facts.lastPageFree <= room &&
        (room - facts.lastPageFree) % physlen == 0 &&
        (room - facts.lastPageFree) / physlen <= slots) {
      tailKnown = true;
      tailSlots = (room - facts.lastPageFree) / physlen;
    }
  }

  records_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(
      file_.SlotCapacity(), std::max<std::uint64_t>(facts.recordCount, 1024))));
  for (std::uint32_t page = 1; page < facts.pageCount; ++page) {
    const std::uint8_t* bytes = file_.DataPage(page);
    if (bytes == nullptr) continue;
    const std::uint32_t used = tailKnown && page == facts.lastDataPage ? tailSlots : slots;
    for (std::uint32_t s = 0; s < used; ++s) {
      const std::uint32_t offset = kDataPageHeader + s * physlen;
      const std::uint8_t* slot = bytes + offset;
      // Below 4 GiB: a 6.x file has no more logical pages than physical ones.
      const auto address = static_cast<std::uint32_t>(std::uint64_t{page} * ps + offset);
      if (v6 ? ReadU16(slot) == 0 : std::binary_search(free.begin(), free.end(), address)) {
        continue;
      }
      // Nothing after a chain pointer's four bytes (or a 6.x usage prefix and two bytes) is a
      // free slot, whatever the words that should have said so. Without the header's word on
      // the page being filled, a never-used slot too short for that shows as nothing but zeros.
      if (ZeroFrom(slot, kFreeSlotHead, physlen) ||
          (!v6 && !tailKnown && ZeroFrom(slot, 0, physlen))) {
        ++counts_.freeSlotsSkipped;
        continue;
      }
      records_.push_back(address);
    }
  }
  // A 5.x chain that says nothing was deleted, or breaks off, while the header counts fewer
  // records than are left: deleted slots may keep a second word after the pointer.
  if (!v6 && (facts.freeSlotHead == kNoPointer || counts_.freeChainBroken) &&
      records_.size() > facts.recordCount) {
    std::erase_if(records_, [&](std::uint32_t address) {
      // A slot gone since the scan (the file changed) is no record either.
      const std::uint8_t* slot = file_.Slot(address);
      const bool zero = slot == nullptr || ZeroFrom(slot, kFreeSlotZeroFrom, physlen);
      counts_.freeSlotsSkipped += zero ? 1 : 0;
      return zero;
    });
  }
  if (facts.variableLength) {
    std::vector<std::uint8_t> scratch;
    for (const std::uint32_t address : records_) {
      scratch.clear();
      const std::uint8_t* slot = file_.Slot(address);
      if (slot == nullptr || file_.ReadRecord(slot, &scratch) != kStatusOk) {
        ++counts_.damagedRecords;
      }
    }
  }
  counts_.salvagedRecords = records_.size();
}

void SalvagedFile::OrderByKeyZero() {
  const FileFacts& facts = file_.Facts();
  const std::size_t n = records_.size();
  if (facts.keys.empty() || n < 2) return;
  const KeyDef& key = facts.keys[0];
  const std::size_t length = key.length;

  // Records whose key bytes are the same are equal under any collation, so the comparison
  // only has to order the distinct values: far fewer than the records where keys repeat.
  // Each value is a group, numbered in the order the file first shows it.
  std::vector<std::uint8_t> values;  // one value per group, side by side
  std::vector<std::uint32_t> groupOf(n);
  std::size_t tableSize = 1;
  while (tableSize < 2 * n)
    tableSize *= 2;
  constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
  std::vector<std::uint32_t> table(tableSize, kEmpty);  // open addressing: a group per entry
  std::vector<std::uint8_t> value(length);
  std::uint32_t groups = 0;
  for (std::size_t i = 0; i < n; ++i) {
    CopyKeyValue(facts, key, file_.Slot(records_[i]), value.data());
    std::size_t at = std::hash<std::string_view>{}(
                         std::string_view(reinterpret_cast<const char*>(value.data()), length)) &
                     (tableSize - 1);
    while (table[at] != kEmpty &&
           std::memcmp(values.data() + std::size_t{table[at]} * length, value.data(), length) != 0)
      at = (at + 1) & (tableSize - 1);
    if (table[at] == kEmpty) {
      table[at] = groups++;
      values.insert(values.end(), value.begin(), value.end());
    }
    groupOf[i] = table[at];
  }
  table = {};

  // The groups in key order; groups the collation finds equal share a rank and keep file order.
  auto valueOf = [&](std::uint32_t g) { return values.data() + std::size_t{g} * length; };
  auto less = [&](std::uint32_t a, std::uint32_t b) {
    return CompareKeys(key, facts, valueOf(a), valueOf(b)) < 0;
  };
  std::vector<std::uint32_t> order(groups);
  std::iota(order.begin(), order.end(), 0u);
  if (!std::is_sorted(order.begin(), order.end(), less)) {
    // Ties go by group number, so groups the collation finds equal keep file order.
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
      const int c = CompareKeys(key, facts, valueOf(a), valueOf(b));
      return c < 0 || (c == 0 && a < b);
    });
  }
  std::vector<std::uint32_t> rank(groups);
  std::uint32_t ranks = 0;
  for (std::size_t i = 0; i < groups; ++i) {
    if (i > 0 && less(order[i - 1], order[i])) ++ranks;
    rank[order[i]] = ranks;
  }
  ++ranks;

  // The records by rank, each rank's in file order.
  std::vector<std::size_t> start(std::size_t{ranks} + 1, 0);
  for (std::size_t i = 0; i < n; ++i)
    ++start[rank[groupOf[i]] + 1];
  for (std::size_t r = 0; r < ranks; ++r)
    start[r + 1] += start[r];
  std::vector<std::uint32_t> sorted(n);
  std::vector<std::size_t> next(start.begin(), start.end() - 1);
  for (std::size_t i = 0; i < n; ++i)
    sorted[next[rank[groupOf[i]]]++] = records_[i];
  records_ = std::move(sorted);

  if (!key.linkedDuplicates) return;
  for (std::size_t r = 0; r < ranks; ++r) {
    if (start[r + 1] - start[r] > 1) FollowChain(start[r], start[r + 1]);
  }
}

void SalvagedFile::FollowChain(std::size_t first, std::size_t last) {
  const std::uint16_t pair = file_.Facts().keys[0].dupOffset;
  const std::size_t count = last - first;
  // Within equal keys the records are still in file order, so by address.
  auto placeOf = [&](std::uint32_t address) {
    auto begin = records_.begin() + static_cast<std::ptrdiff_t>(first);
    auto end = records_.begin() + static_cast<std::ptrdiff_t>(last);
    auto it = std::lower_bound(begin, end, address);
    return it != end && *it == address ? static_cast<std::size_t>(it - begin) : count;
  };
  // Exactly one record begins the chain.
  std::size_t head = count;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* slot = file_.Slot(records_[first + i]);
    if (slot == nullptr) return;
    if (ReadSwapped32(slot + pair) != kNoPointer) continue;
    if (head != count) return;
    head = i;
  }
  if (head == count) return;
  // Each step must land on an unvisited record of the group that points back to the last one,
  // and the chain must end after the last of them.
  std::vector<std::uint8_t> seen(count, 0);
  std::vector<std::uint32_t> chain;
  chain.reserve(count);
  std::uint32_t previous = kNoPointer;
  for (std::size_t at = head;;) {
    const std::uint32_t address = records_[first + at];
    const std::uint8_t* slot = file_.Slot(address);
    if (seen[at] || slot == nullptr || ReadSwapped32(slot + pair) != previous) return;
    seen[at] = 1;
    chain.push_back(address);
    const std::uint32_t next = ReadSwapped32(slot + pair + kNextAddress);
    if (next == kNoPointer) break;
    at = placeOf(next);
    if (at == count) return;
    previous = address;
  }
  if (chain.size() != count) return;
  std::copy(chain.begin(), chain.end(), records_.begin() + static_cast<std::ptrdiff_t>(first));
}

bool SalvagedFile::ReadRecord(std::size_t place, std::vector<std::uint8_t>* out) const {
  out->clear();
  const std::uint8_t* slot = SlotAt(place);
  if (slot == nullptr) return false;
  if (file_.ReadRecord(slot, out) != kStatusOk) {
    out->resize(file_.Facts().recordLength);  // the fixed part is whole; the rest is not read
  }
  return true;
}

std::size_t SalvagedFile::LowerBound(const std::uint8_t* keyValue) const {
  const FileFacts& facts = file_.Facts();
  const KeyDef& key = facts.keys[0];
  std::vector<std::uint8_t> value(key.length);
  std::size_t low = 0;
  std::size_t high = records_.size();
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    CopyKeyValue(facts, key, SlotAt(middle), value.data());
    if (CompareKeys(key, facts, value.data(), keyValue) < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

std::int16_t SalvageCursor::Land(std::size_t place) {
  if (place >= salvaged_.Size()) {
    state_ = State::kPastEnd;
    return kStatusEndOfFile;
  }
  place_ = place;
  state_ = State::kOnRecord;
  return kStatusOk;
}

std::int16_t SalvageCursor::First() {
  return Land(0);
}

std::int16_t SalvageCursor::SeekGreaterOrEqual(const std::uint8_t* keyValue) {
  return Land(salvaged_.LowerBound(keyValue));
}

std::int16_t SalvageCursor::Next() {
  if (state_ == State::kUnpositioned) return kStatusInvalidPositioning;
  if (state_ == State::kPastEnd) return kStatusEndOfFile;
  return Land(place_ + 1);
}

}  // namespace wl::btrieve
