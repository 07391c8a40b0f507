#pragma once

// Salvage: the live records of a file read from its data pages alone, put in key-0 order,
// for a file whose index is damaged while its records still sit whole in the data pages.
//
// Nothing is guessed into a record: a page that is not a sound data page is skipped and
// counted, a record whose variable part cannot be read keeps its fixed part alone and is
// counted, and equal keys keep the order of their duplicate chain only where every pointer of
// the chain agrees, else the order in which the records lie in the file.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/btrieve/btrieve_file.h"
#include "platform/btrieve/salvage_counts.h"

namespace wl::btrieve {

// The salvaged records of one open file in key-0 order. Built once; never changes after.
class SalvagedFile {
 public:
  // Scans the data pages of `file` and orders what it finds. REQUIRES: `file` outlives this.
  explicit SalvagedFile(const BtrieveFile& file);
  SalvagedFile(const SalvagedFile&) = delete;
  SalvagedFile& operator=(const SalvagedFile&) = delete;

  const SalvageCounts& Counts() const { return counts_; }
  const BtrieveFile& File() const { return file_; }
  std::size_t Size() const { return records_.size(); }

  // The physical slot and the address of the record at `place` (0 to Size() - 1) of the order.
  // The slot is read from the file again (the file keeps a bounded part of its pages in
  // memory); nullptr when the file no longer holds it (it changed since the salvage). It stays
  // valid until the next call that reads the file.
  const std::uint8_t* SlotAt(std::size_t place) const { return file_.Slot(records_[place]); }
  std::uint32_t AddressAt(std::size_t place) const { return records_[place]; }

  // Sets `out` to the record at `place`: the fixed part, then its variable part where that is
  // sound (the record was counted as damaged otherwise). False, with `out` empty, when the
  // file no longer holds the record.
  bool ReadRecord(std::size_t place, std::vector<std::uint8_t>* out) const;

  // The first place whose key-0 value sorts at or after `keyValue` (the key's segments back
  // to back), or Size() when there is none. REQUIRES: the file has a key 0.
  std::size_t LowerBound(const std::uint8_t* keyValue) const;

 private:
  void Scan();
  // 5.x: the slots of the free-slot chain, sorted; sets counts_.freeChainBroken.
  std::vector<std::uint32_t> FreeChain();
  void OrderByKeyZero();
  // Puts records [first, last) of the order, whose key-0 values are equal, in the order of
  // their duplicate chain when the chain is whole and agrees with itself.
  void FollowChain(std::size_t first, std::size_t last);

  const BtrieveFile& file_;
  SalvageCounts counts_;
  // The records' addresses in key-0 order: pages are not kept in memory for them.
  std::vector<std::uint32_t> records_;
};

// A position in a SalvagedFile's order, answering like a Cursor on key 0.
class SalvageCursor {
 public:
  // REQUIRES: `salvaged` outlives the cursor and its file has a key 0.
  explicit SalvageCursor(const SalvagedFile& salvaged) : salvaged_(salvaged) {}

  // Each answers 0 with a current record, 9 when there is none.
  std::int16_t First();
  std::int16_t SeekGreaterOrEqual(const std::uint8_t* keyValue);
  // As above; 8 when the cursor has no position yet.
  std::int16_t Next();

  bool OnRecord() const { return state_ == State::kOnRecord; }
  // The current place in the order. REQUIRES: OnRecord().
  std::size_t Place() const { return place_; }

 private:
  enum class State { kUnpositioned, kOnRecord, kPastEnd };
  std::int16_t Land(std::size_t place);

  const SalvagedFile& salvaged_;
  State state_ = State::kUnpositioned;
  std::size_t place_ = 0;
};

// Copies the key value of `key` out of the record in `slot` (the segments back to back).
void CopyKeyValue(const FileFacts& facts, const KeyDef& key, const std::uint8_t* slot,
                  std::uint8_t* out);

}  // namespace wl::btrieve
