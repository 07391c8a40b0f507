/*
 * Walks one key's B-tree in key order with a stack of pinned frames, one for each index page on
 * the path from the root. Each frame's next names the entry to emit once the child before it is
 * done. First and SeekGreaterOrEqual call Begin to clear the walk marks and then descend.
 * AdvanceEntry takes the next entry, descends left into the child after it, and calls Land to move
 * onto the entry's first record, pinning that record's page. With linked duplicates, NextStep
 * follows the chain through the slots up to the address the entry names last. The marks record
 * every page entered and every slot passed, so a loop ends in Damaged and status 2.
 */
#include "platform/btrieve/cursor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "platform/btrieve/bytes.h"
#include "platform/btrieve/collation.h"
#include "platform/btrieve/file_layout.h"
#include "platform/btrieve/status.h"
#include "util/bytes.h"

namespace wl::btrieve {

using util::ReadU16;
using namespace layout;

namespace {

// The two addresses of a linked-duplicate entry and of a record's duplicate pair.
constexpr std::size_t kSecondAddress = 4;

std::string HexAddress(std::uint32_t address) {
  char text[16];
  // The address becomes "0x" followed by eight hex digits, such as 0x0001a2c0.
  std::snprintf(text, sizeof text, "0x%08x", address);
  return text;
}

}  // namespace

Cursor::Cursor(const BtrieveFile& file, int key, WalkMarks* marks)
    : file_(file),
      facts_(file.Facts()),
      def_(file.Facts().keys[static_cast<std::size_t>(key)]),
      key_(key),
      linked_(def_.linkedDuplicates),
      nextOffset_(def_.dupOffset + kSecondAddress),
      ownMarks_(marks == nullptr ? std::make_unique<WalkMarks>() : nullptr),
      marks_(marks == nullptr ? ownMarks_.get() : marks) {
  // keyStart_ is set only when each segment begins where the one before it ends. For example,
  // segments at 4 (2 bytes) and 6 (4 bytes) give slotPrefix + 4, and CopyKeyValue then needs a
  // single memcpy.
  std::size_t end = def_.segments.empty() ? 0 : def_.segments[0].position;
  bool adjacent = true;
  for (const SegmentDef& segment : def_.segments) {
    adjacent = adjacent && segment.position == end;
    end = segment.position + std::size_t{segment.length};
  }
  if (adjacent && !def_.segments.empty()) keyStart_ = facts_.slotPrefix + def_.segments[0].position;
}

Cursor::~Cursor() {
  // Releases every page pin the cursor still holds.
  Reset();
}

void Cursor::PopFrame() {
  // PushPage pinned every frame on the stack, so each pop releases exactly one pin.
  file_.UnpinPage(stack_.back().number);
  stack_.pop_back();
}

void Cursor::LeaveSlot() {
  // A non-null slot_ means slotPage_ holds a pin.
  if (slot_ != nullptr) file_.UnpinPage(slotPage_);
  slot_ = nullptr;
}

void Cursor::Reset() {
  while (!stack_.empty())
    PopFrame();
  state_ = State::kUnpositioned;
  LeaveSlot();
}

void Cursor::Begin() {
  Reset();
  // Clearing aheadPage_ makes the next look-ahead start a fresh batch.
  aheadPage_ = kNoPointer;
  marks_->Begin(facts_.pageCount, file_.SlotsPerPage());
}

std::int16_t Cursor::Damaged(std::uint32_t page, std::string reason) {
  damage_.page = page;
  damage_.reason = std::move(reason);
  return kStatusIoError;
}

std::uint32_t Cursor::CurrentPage() const {
  return stack_.empty() ? 0 : stack_.back().number;
}

std::uint32_t Cursor::ChildBefore(const Frame& frame, std::uint32_t entry) const {
  if (frame.count == 0) return kNoPointer;  // an empty root names no children
  // Entry 0's left child is the page's first child, and entry == count names the last child.
  // Otherwise the child pointer is the last kChildSize bytes of the entry before it, so entry 2's
  // left child sits at the end of entry 1.
  if (entry == 0) return ReadSwapped32(frame.page + kIndexFirstChild);
  if (entry == frame.count) return ReadSwapped32(frame.page + kIndexLastChild);
  return ReadSwapped32(Entry(frame, entry - 1) + def_.entrySize - kChildSize);
}

std::int16_t Cursor::PushPage(std::uint32_t reference, std::uint32_t from, Frame* frame) {
  const std::uint8_t* page = file_.IndexPage(reference, key_);
  const std::uint32_t number = file_.PageNumberOf(reference);
  if (page == nullptr) {
    // A page the file has cut off reports the file's own reason; any other miss blames the page
    // that pointed here.
    if (file_.CutOff(number)) return Damaged(number, file_.CutReason());
    return Damaged(from, "key " + std::to_string(key_) + ": page " + std::to_string(from) +
                             " points to " + HexAddress(reference) +
                             ", which is not an index page of the key");
  }
  // A tree enters each page once per walk; coming back means its pointers form a loop.
  if (!marks_->EnterPage(number)) {
    return Damaged(from, "key " + std::to_string(key_) + ": page " + std::to_string(from) +
                             " points back to index page " + std::to_string(number) +
                             ", which this walk has already entered (the index loops)");
  }
  std::uint32_t count = ReadU16(page + kIndexEntryCount);
  // The last entry's child slot may lie past the page end: its child is kIndexLastChild.
  if (kIndexEntries - kChildSize + std::uint64_t{count} * def_.entrySize > facts_.pageSize) {
    return Damaged(number, "key " + std::to_string(key_) + ": index page " +
                               std::to_string(number) + " counts " + std::to_string(count) +
                               " entries, more than the page holds");
  }
  *frame = Frame{page, number, count, 0};
  // The pin comes only after every check has passed, so a failed push leaves nothing to release.
  file_.PinPage(number);
  return kStatusOk;
}

// Inlined into its callers: a walk lands once per record.
[[gnu::always_inline]] inline std::int16_t Cursor::Land(std::uint32_t address, std::uint32_t from) {
  std::uint32_t page = slotPage_;
  std::uint32_t index = 0;
  const std::uint8_t* slot =
      slot_ != nullptr ? file_.SlotBeside(slot_, address_, address, &index) : nullptr;
  if (slot == nullptr) slot = file_.Slot(address, &page, &index);
  // A walk passes each record once; coming back means an index or a chain loops.
  if (slot == nullptr || !marks_->PassSlot(page, index)) {
    return MissedRecord(address, page, from, slot != nullptr);
  }
  // Records follow one another on a page: the pin moves only with the page.
  if (slot_ == nullptr || page != slotPage_) {
    // On a new page, that page is pinned before the old one's pin is let go. LeaveSlot clears
    // slot_, which is set again just below.
    file_.PinPage(page);
    LeaveSlot();
  }
  slot_ = slot;
  slotPage_ = page;
  address_ = address;
  state_ = State::kOnRecord;
  PrefetchAfter(address);
  LookAhead();
  return kStatusOk;
}

void Cursor::FollowAhead() {
  const Frame& top = stack_.back();
  // The batch restarts when the walk is on a new page or has moved past the entries already
  // followed.
  if (top.number != aheadPage_ || aheadEnd_ < top.next) {
    aheadPage_ = top.number;
    aheadEnd_ = top.next;
  }
  // LookAhead found the batch due; none is left at the end of the page.
  if (aheadEnd_ >= top.count) return;
  // At most kAhead entries past next are taken, each kept in ring slot aheadEnd_ % kAhead.
  const std::uint32_t end = std::min(top.count, top.next + kAhead);
  for (; aheadEnd_ < end; ++aheadEnd_) {
    const std::uint8_t* entry = Entry(top, aheadEnd_);
    Ahead& ahead = ahead_[aheadEnd_ % kAhead];
    ahead.address = ReadSwapped32(entry + def_.length);
    ahead.last = linked_ ? ReadSwapped32(entry + def_.length + kSecondAddress) : ahead.address;
    // A chain that ends on its first record's page or the next is read beside itself, and
    // needs only its first record asked for; none at all when that lies just past this one
    // (a file in key order), where the walk is about to read anyway.
    if (ahead.last - ahead.address <= facts_.pageSize) {
      // The difference is unsigned, so a record that lies before the current one wraps to a large
      // value and is prefetched.
      if (ahead.address - address_ > 2 * facts_.pageSize) (void)file_.Prefetch(ahead.address);
      // Setting address to last marks this chain as done for the rounds below.
      ahead.address = ahead.last;
    } else {
      (void)file_.Prefetch(ahead.address);
    }
  }
  // Each round moves every unfinished chain on by one record, so their memory waits overlap. There
  // are at most kAheadLinks rounds, and the loop stops early once no chain moved.
  for (std::uint32_t round = 0; round < kAheadLinks; ++round) {
    bool moved = false;
    for (std::uint32_t e = top.next; e < aheadEnd_; ++e) {
      Ahead& ahead = ahead_[e % kAhead];
      if (ahead.address != ahead.last && ahead.address != kNoPointer) {
        ahead.address = file_.PeekNext(ahead.address, nextOffset_);
        moved = true;
      }
    }
    if (!moved) break;
  }
}

// Out of line: the walk's every step goes through Land, and the words are for the rare end.
[[gnu::noinline, gnu::cold]] std::int16_t Cursor::MissedRecord(std::uint32_t address,
                                                               std::uint32_t page,
                                                               std::uint32_t from, bool passed) {
  if (passed) {
    return Damaged(from, "key " + std::to_string(key_) + ": page " + std::to_string(from) +
                             " leads back to the record at " + HexAddress(address) +
                             ", which this walk has already passed (the index or a duplicate "
                             "chain loops)");
  }
  if (file_.CutOff(page)) return Damaged(page, file_.CutReason());
  return Damaged(from, "key " + std::to_string(key_) + ": page " + std::to_string(from) +
                           " names record address " + HexAddress(address) +
                           ", which is not a record slot in use");
}

std::int16_t Cursor::DescendLeft(std::uint32_t reference) {
  while (reference != kNoPointer) {
    Frame frame{};
    std::int16_t status = PushPage(reference, CurrentPage(), &frame);
    if (status != kStatusOk) return status;
    stack_.push_back(frame);
    reference = ChildBefore(frame, 0);
  }
  return kStatusOk;
}

std::int16_t Cursor::AdvanceEntry() {
  while (!stack_.empty()) {
    Frame& top = stack_.back();
    if (top.next >= top.count) {
      PopFrame();
      continue;
    }
    // next moves on before the descent. The entry's records come now, and the child after it is
    // walked when the chain is done, because that child's frames sit on top of the stack.
    std::uint32_t entryNumber = top.next++;
    const std::uint32_t from = top.number;
    const std::uint8_t* entry = Entry(top, entryNumber);
    std::uint32_t first = ReadSwapped32(entry + def_.length);
    // chainLast_ is where the chain must end; without linked duplicates, that is the first record
    // itself.
    chainLast_ =
        def_.linkedDuplicates ? ReadSwapped32(entry + def_.length + kSecondAddress) : first;
    std::int16_t status = DescendLeft(ChildBefore(top, entryNumber + 1));
    if (status != kStatusOk) return status;
    return Land(first, from);
  }
  // The stack is empty: every entry has been emitted, so the walk stands past the end.
  state_ = State::kPastEnd;
  LeaveSlot();
  return kStatusEndOfFile;
}

std::int16_t Cursor::First() {
  Begin();
  std::int16_t status = DescendLeft(def_.root);
  if (status != kStatusOk) {
    Reset();
    return status;
  }
  status = AdvanceEntry();
  // Only an I/O error resets the cursor. End of file keeps kPastEnd, so a later Next answers 9
  // rather than 8.
  if (status == kStatusIoError) Reset();
  return status;
}

std::int16_t Cursor::SeekGreaterOrEqual(const std::uint8_t* keyValue) {
  Begin();
  std::uint32_t reference = def_.root;
  while (reference != kNoPointer) {
    Frame frame{};
    std::int16_t status = PushPage(reference, CurrentPage(), &frame);
    if (status != kStatusOk) {
      Reset();
      return status;
    }
    // Entries are few per page; a linear scan keeps damaged (unsorted) pages harmless.
    std::uint32_t i = 0;
    // The scan stops at the first entry not below keyValue and descends into the child before it.
    // With entries 10, 20 and 30 and a key of 20, i is 1: the child holding keys between 10 and 20
    // comes first, then entry 20.
    while (i < frame.count && CompareKeys(def_, facts_, Entry(frame, i), keyValue) < 0)
      ++i;
    frame.next = i;
    stack_.push_back(frame);
    reference = ChildBefore(frame, i);
  }
  // AdvanceEntry then emits the first entry at or above the key, from the deepest page reached or
  // by popping back up.
  std::int16_t status = AdvanceEntry();
  if (status == kStatusIoError) Reset();
  return status;
}

std::int16_t Cursor::NextStep() {
  if (state_ == State::kUnpositioned) return kStatusInvalidPositioning;
  if (state_ == State::kPastEnd) return kStatusEndOfFile;
  std::int16_t status = kStatusOk;
  if (def_.linkedDuplicates) {
    std::uint32_t next = ReadSwapped32(slot_ + def_.dupOffset + kSecondAddress);
    bool atLast = address_ == chainLast_;
    // Chain links are followed only until the record the entry names last.
    if (next != kNoPointer && !atLast) {
      status = Land(next, slotPage_);
      if (status != kStatusOk) Reset();
      return status;
    }
    // A chain that goes on past its last record, or ends before reaching it, disagrees with its
    // index entry.
    if (next != kNoPointer || !atLast) {
      const std::uint32_t page = slotPage_;
      Reset();
      return Damaged(page, "key " + std::to_string(key_) + ": the duplicate chain ends at " +
                               HexAddress(address_) +
                               (atLast ? " but that record names a next one"
                                       : " before the record its index entry names last, " +
                                             HexAddress(chainLast_)));
    }
  }
  status = AdvanceEntry();
  if (status == kStatusIoError) Reset();
  return status;
}

void Cursor::CopySegments(std::uint8_t* out) const {
  const std::uint8_t* record = slot_ + facts_.slotPrefix;
  for (const SegmentDef& segment : def_.segments) {
    // For keys whose segments are not adjacent, each segment is copied from its own position, back
    // to back.
    std::memcpy(out, record + segment.position, segment.length);
    out += segment.length;
  }
}

}  // namespace wl::btrieve
