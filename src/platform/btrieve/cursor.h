#pragma once

// A position in one key's order of a BtrieveFile: walks the file's own B-tree in order and
// follows linked duplicate chains, so records come out exactly as the engine keeps them.
// Every walk is bounded: a damaged file (a cycle, a pointer outside the file, a chain that
// does not end where its index entry says) answers status 2, never a hang. A walk (First or
// SeekGreaterOrEqual, then Next) that comes back to an index page it has descended into, or
// to a record it has passed, ends there with status 2: it would only give records again.

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/btrieve/btrieve_file.h"
#include "platform/btrieve/bytes.h"
#include "platform/btrieve/damage_facts.h"
#include "platform/btrieve/file_layout.h"
#include "platform/btrieve/status.h"
#include "platform/btrieve/walk_marks.h"

namespace wl::btrieve {

class Cursor {
 public:
  // REQUIRES: `file` outlives the cursor; 0 <= key < number of keys. `marks`, when given,
  // outlives the cursor and serves no other cursor at the same time (the owner of several
  // cursors used one after the other keeps one set of marks); otherwise the cursor has its own.
  Cursor(const BtrieveFile& file, int key, WalkMarks* marks = nullptr);
  Cursor(const Cursor&) = delete;
  Cursor& operator=(const Cursor&) = delete;
  ~Cursor();

  // Each answers 0 with a current record, 9 when there is none, 2 for a damaged file.
  std::int16_t First();
  std::int16_t SeekGreaterOrEqual(const std::uint8_t* keyValue);
  // As above; 8 when the cursor has no position yet.
  std::int16_t Next() {
    // Most steps of a file loaded in key order go along a duplicate chain to a slot of the
    // same page: that step needs no page lookup and no pin. Anything else, and anything the
    // checks below do not pass, goes the whole way (which checks it again).
    if (state_ == State::kOnRecord && linked_ && address_ != chainLast_) {
      const std::uint32_t next = ReadSwapped32(slot_ + nextOffset_);
      std::uint32_t index = 0;
      const std::uint8_t* slot =
          next != kNoPointer ? file_.SlotBeside(slot_, address_, next, &index) : nullptr;
      if (slot != nullptr && marks_->PassSlot(slotPage_, index)) {
        slot_ = slot;
        address_ = next;
        PrefetchAfter(next);
        return kStatusOk;
      }
    }
    return NextStep();
  }

  int Key() const { return key_; }
  // The physical slot of the current record; it stays in memory while the cursor stands on
  // it. REQUIRES: the last call answered 0.
  const std::uint8_t* Slot() const { return slot_; }
  // True while the cursor stands on a record (the last call answered 0).
  bool OnRecord() const { return state_ == State::kOnRecord; }
  // The current record's address in the file. REQUIRES: OnRecord().
  std::uint32_t Address() const { return address_; }
  // The current record (the slot past any usage prefix). REQUIRES: OnRecord().
  const std::uint8_t* Record() const { return slot_ + facts_.slotPrefix; }
  // The length of the key's value.
  std::uint16_t KeyLength() const { return def_.length; }
  // Copies the current record's key value (the key's segments back to back) to `out`.
  // REQUIRES: OnRecord().
  void CopyKeyValue(std::uint8_t* out) const {
    if (keyStart_ >= 0) {
      std::memcpy(out, slot_ + keyStart_, def_.length);
    } else {
      CopySegments(out);
    }
  }
  // Where and why the last call that answered 2 met damage.
  const DamageNote& Damage() const { return damage_; }

 private:
  struct Frame {
    const std::uint8_t* page;
    std::uint32_t number;  // the page's number
    std::uint32_t count;   // entries in the page
    std::uint32_t next;    // the entry to emit once the child before it is done
  };

  void CopySegments(std::uint8_t* out) const;
  std::int16_t NextStep();
  // Asks the processor for the record after the current one at `address` (its chain's next,
  // or the next entry's first in the same leaf) where that lies on another page: where records
  // lie all over the file, fetching it while the caller copies this one saves most of a wait
  // for memory. A record beside this one is in the processor's cache already, or on its way.
  void PrefetchAfter(std::uint32_t address) {
    std::uint32_t next = kNoPointer;
    if (linked_ && address != chainLast_) {
      next = ReadSwapped32(slot_ + nextOffset_);
    } else if (!stack_.empty() && stack_.back().next < stack_.back().count) {
      next = ReadSwapped32(Entry(stack_.back(), stack_.back().next) + def_.length);
    }
    if (next != kNoPointer && (next ^ address) >= facts_.pageSize) {
      const std::uint32_t nextPage = file_.Prefetch(next);
      if (nextPage != BtrieveFile::kNoPage) marks_->Prefetch(nextPage);
    }
  }
  // Asks the processor for the records of the next entries of the index page the walk is in,
  // following their chains. Where a key's order lies all over the file, each record a landing
  // meets is a wait for memory, and a chain's next address is known only once its record is
  // in. The chains are followed side by side, so that their waits overlap, in a batch when the
  // walk nears the end of those followed last (a record asked for one landing ahead would
  // still be on its way). Inline: a walk asks at every new chain, nearly always for nothing.
  void LookAhead() {
    if (stack_.empty()) return;
    const Frame& top = stack_.back();
    if (top.number == aheadPage_ && aheadEnd_ >= top.next + kAhead / 2) return;
    FollowAhead();
  }
  void FollowAhead();  // the batch, when one is due
  std::uint32_t ChildBefore(const Frame& frame, std::uint32_t entry) const;
  const std::uint8_t* Entry(const Frame& frame, std::uint32_t entry) const {
    return frame.page + layout::kIndexEntries + std::size_t{entry} * def_.entrySize;
  }
  // Pushes `reference` and its leftmost descendants, each positioned at entry 0.
  std::int16_t DescendLeft(std::uint32_t reference);
  // Enters the index page `reference` names, which page `from` points to.
  std::int16_t PushPage(std::uint32_t reference, std::uint32_t from, Frame* frame);
  // Moves to the next index entry in key order and to its first record.
  std::int16_t AdvanceEntry();
  // Lands on the record at `address`, which page `from` names.
  std::int16_t Land(std::uint32_t address, std::uint32_t from);
  // Notes why the record at `address` (on page `page`) could not be landed on: `passed` when
  // the walk had already passed it, otherwise because it is no record slot in use.
  std::int16_t MissedRecord(std::uint32_t address, std::uint32_t page, std::uint32_t from,
                            bool passed);
  // Notes damage at page `page` and answers 2.
  std::int16_t Damaged(std::uint32_t page, std::string reason);
  // The page the stack's top stands on; the control record (0), which names the root, when
  // the stack is empty.
  std::uint32_t CurrentPage() const;
  // The index pages on the stack and the current record's page are pinned in the file's
  // memory; these let go of them.
  void PopFrame();
  void LeaveSlot();
  void Reset();
  // Starts a walk: the marks forget what earlier walks met.
  void Begin();

  enum class State { kUnpositioned, kOnRecord, kPastEnd };

  const BtrieveFile& file_;
  const FileFacts& facts_;
  const KeyDef& def_;
  int key_;
  // The key's facts a step reads, beside the position.
  bool linked_;
  std::uint32_t nextOffset_;  // in a slot, of the next record's address in this key's chain
  // Where the key's value lies in the slot when its segments follow one another there (a
  // single copy per record), else -1.
  int keyStart_ = -1;
  std::vector<Frame> stack_;
  State state_ = State::kUnpositioned;
  const std::uint8_t* slot_ = nullptr;
  std::uint32_t address_ = 0;
  std::uint32_t chainLast_ = 0;
  std::uint32_t slotPage_ = 0;  // the page of the current record
  // The look ahead: for the entries of page `aheadPage_` from the top frame's next up to
  // `aheadEnd_`, each at [entry % kAhead], the record it has reached and its chain's last.
  static constexpr std::uint32_t kAhead = 8;
  static constexpr std::uint32_t kAheadLinks = 16;  // records followed per chain and batch
  struct Ahead {
    std::uint32_t address;
    std::uint32_t last;
  };
  Ahead ahead_[kAhead] = {};
  std::uint32_t aheadPage_ = kNoPointer;
  std::uint32_t aheadEnd_ = 0;
  std::unique_ptr<WalkMarks> ownMarks_;
  WalkMarks* marks_;
  DamageNote damage_;
};

}  // namespace wl::btrieve
