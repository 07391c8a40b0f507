#include "platform/btrieve/cursor.h"

#include <cstring>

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

}  // namespace

Cursor::Cursor(const BtrieveFile& file, int key)
    : file_(file),
      facts_(file.Facts()),
      def_(file.Facts().keys[static_cast<std::size_t>(key)]),
      key_(key) {}

void Cursor::Reset() {
  stack_.clear();
  state_ = State::kUnpositioned;
  slot_ = nullptr;
  pagesEntered_ = 0;
  recordsEmitted_ = 0;
}

const std::uint8_t* Cursor::Entry(const Frame& frame, std::uint32_t entry) const {
  return frame.page + kIndexEntries + std::size_t{entry} * def_.entrySize;
}

std::uint32_t Cursor::ChildBefore(const Frame& frame, std::uint32_t entry) const {
  if (frame.count == 0) return kNoPointer;  // an empty root names no children
  if (entry == 0) return ReadSwapped32(frame.page + kIndexFirstChild);
  if (entry == frame.count) return ReadSwapped32(frame.page + kIndexLastChild);
  return ReadSwapped32(Entry(frame, entry - 1) + def_.entrySize - kChildSize);
}

std::int16_t Cursor::PushPage(std::uint32_t reference, Frame* frame) {
  // A valid tree enters each page once per walk; more means the pointers form a cycle.
  if (++pagesEntered_ > std::uint64_t{facts_.pageCount} + 1) return kStatusIoError;
  const std::uint8_t* page = file_.IndexPage(reference, key_);
  if (page == nullptr) return kStatusIoError;
  std::uint32_t count = ReadU16(page + kIndexEntryCount);
  // The last entry's child slot may lie past the page end: its child is kIndexLastChild.
  if (kIndexEntries - kChildSize + std::uint64_t{count} * def_.entrySize > facts_.pageSize) {
    return kStatusIoError;
  }
  *frame = Frame{page, count, 0};
  return kStatusOk;
}

std::int16_t Cursor::DescendLeft(std::uint32_t reference) {
  while (reference != kNoPointer) {
    Frame frame{};
    std::int16_t status = PushPage(reference, &frame);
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
      stack_.pop_back();
      continue;
    }
    std::uint32_t entryNumber = top.next++;
    const std::uint8_t* entry = Entry(top, entryNumber);
    std::uint32_t first = ReadSwapped32(entry + def_.length);
    chainLast_ =
        def_.linkedDuplicates ? ReadSwapped32(entry + def_.length + kSecondAddress) : first;
    std::int16_t status = DescendLeft(ChildBefore(top, entryNumber + 1));
    if (status != kStatusOk) return status;
    return Land(first);
  }
  state_ = State::kPastEnd;
  slot_ = nullptr;
  return kStatusEndOfFile;
}

std::int16_t Cursor::Land(std::uint32_t address) {
  // A valid walk meets each record once; more records than the file can hold is a cycle.
  if (++recordsEmitted_ > file_.SlotCapacity()) return kStatusIoError;
  const std::uint8_t* slot = file_.Slot(address);
  if (slot == nullptr) return kStatusIoError;
  slot_ = slot;
  address_ = address;
  state_ = State::kOnRecord;
  return kStatusOk;
}

std::int16_t Cursor::First() {
  Reset();
  std::int16_t status = DescendLeft(def_.root);
  if (status != kStatusOk) {
    Reset();
    return status;
  }
  status = AdvanceEntry();
  if (status == kStatusIoError) Reset();
  return status;
}

std::int16_t Cursor::SeekGreaterOrEqual(const std::uint8_t* keyValue) {
  Reset();
  std::uint32_t reference = def_.root;
  while (reference != kNoPointer) {
    Frame frame{};
    std::int16_t status = PushPage(reference, &frame);
    if (status != kStatusOk) {
      Reset();
      return status;
    }
    // Entries are few per page; a linear scan keeps damaged (unsorted) pages harmless.
    std::uint32_t i = 0;
    while (i < frame.count && CompareKeys(def_, facts_, Entry(frame, i), keyValue) < 0)
      ++i;
    frame.next = i;
    stack_.push_back(frame);
    reference = ChildBefore(frame, i);
  }
  std::int16_t status = AdvanceEntry();
  if (status == kStatusIoError) Reset();
  return status;
}

std::int16_t Cursor::Next() {
  if (state_ == State::kUnpositioned) return kStatusInvalidPositioning;
  if (state_ == State::kPastEnd) return kStatusEndOfFile;
  std::int16_t status = kStatusOk;
  if (def_.linkedDuplicates) {
    std::uint32_t next = ReadSwapped32(slot_ + def_.dupOffset + kSecondAddress);
    bool atLast = address_ == chainLast_;
    if (next != kNoPointer && !atLast) {
      status = Land(next);
      if (status != kStatusOk) Reset();
      return status;
    }
    if (next != kNoPointer || !atLast) {
      Reset();  // the chain does not end where its index entry says it does
      return kStatusIoError;
    }
  }
  status = AdvanceEntry();
  if (status == kStatusIoError) Reset();
  return status;
}

void Cursor::CopyKeyValue(std::uint8_t* out) const {
  const std::uint8_t* record = slot_ + facts_.slotPrefix;
  for (const SegmentDef& segment : def_.segments) {
    std::memcpy(out, record + segment.position, segment.length);
    out += segment.length;
  }
}

}  // namespace wl::btrieve
