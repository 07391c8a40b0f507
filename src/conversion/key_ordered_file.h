#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "legacy/gateway.h"
#include "legacy/key_order_records.h"
#include "util/huge_pages.h"
#include "util/table.h"

namespace wl::conversion {

// One old file read once in key-0 order: every record's bytes, its address in the file, and an
// index from the record's leading linking bytes to its places in that order. It lets the fast
// walk answer "which records of this file, at or after place s, carry these linking bytes"
// without reading the file again.
//
// A file is only taken in when reading it the way the conversion does would deliver every
// record whole: each read fills exactly the record buffer and every record has its own
// address. Anything else (records of another length, a tree that loops, an engine without
// Get Position) leaves the file to the literal scan.
//
// A damaged file is taken in by runs (segments): the records Get First and Get Next reach
// before the damage, and then, each time a Get Greater or Equal lands on a record not met yet,
// the records Get Next reaches from there, up to the end of the file, a read that fails, or a
// record met before (where the run goes on as the earlier one did). Places number the records
// of each run in the order it read them, run after run.
class KeyOrderedFile {
 public:
  static constexpr std::size_t kNoPlace = static_cast<std::size_t>(-1);

  // One run of Get Next reads: places [begin, end). It goes on at `continuesAt` (a place of an
  // earlier run), or ends with the read that answered `endStatus` (end of file, or the
  // failure of a damaged file), after which the record buffer holds `endImage`.
  struct Segment {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t continuesAt = kNoPlace;
    std::int16_t endStatus = legacy::kStatusEndOfFile;
    std::vector<char> endImage;
  };

  // Reads file `file` in key order (Gateway::ReadInKeyOrder) up to its end or the first
  // read that fails, so the gateway's record and key buffers are left as they were; or takes
  // what the Test's walk of it read, when that was kept and nothing was asked of the file since
  // (Gateway::TakeKeptWalk), which is what this reading would deliver.
  // `linkLength` is how many leading bytes the index keys on. Answers false (and holds
  // nothing) when the file cannot be taken in as described above.
  bool Load(legacy::Gateway& gateway, util::Table file, std::size_t linkLength);

  // After a Get Greater or Equal that landed on a record at `address` not met yet (the engine
  // stands on it, the gateway's record buffer holds it): reads on with Get Next on the file's
  // position block, as the literal scan would, into buffers of its own. Answers the landing
  // record's place, or kNoPlace when the run cannot be taken in (the file is then to be
  // scanned literally; what was taken in before stays).
  std::size_t ReadOnFrom(legacy::Gateway& gateway, util::Table file, std::uint32_t address);

  // The run a place belongs to. REQUIRES: place < Size().
  const Segment& SegmentOf(std::size_t place) const;

  std::size_t Size() const { return records_.Size(); }
  // REQUIRES: place < Size().
  std::span<const char> Record(std::size_t place) const { return records_.Record(place); }

  // The address of the record at a place. REQUIRES: place < Size().
  std::uint32_t AddressAt(std::size_t place) const { return records_.AddressAt(place); }
  // The place of the record at this address, or kNoPlace.
  std::size_t PlaceOfAddress(std::uint32_t address) const;
  // The place of the record the engine's position in file `file` stands on (Get Position),
  // or kNoPlace when the engine names none or one this file did not meet.
  std::size_t CurrentPlace(legacy::Gateway& gateway, util::Table file) const;

  // One entry of the link index: the upper 32 bits hash a record's linking bytes, the lower
  // 32 bits are its place, so plain integer order is by hash, then by place.
  using LinkEntry = std::uint64_t;
  static std::size_t PlaceOf(LinkEntry entry) { return entry & 0xFFFFFFFFu; }

  // In ascending order of place, every record whose first linkLength bytes equal `link`, and
  // perhaps a few others whose bytes hash alike: the caller compares the bytes itself.
  // REQUIRES: link.size() == linkLength.
  std::span<const LinkEntry> Candidates(std::string_view link) const;

  // Hints that Candidates(link) comes soon, so the memory it reads is on its way meanwhile:
  // first the directory entry, then (best once that has arrived) the first index entries.
  // They change nothing; any link may be given, also one that is not asked for after all.
  void PrefetchDirectory(std::string_view link) const;
  void PrefetchEntries(std::string_view link) const;

 private:
  void Clear();
  // Reads the file in key order into records_; answers the status that ended the reading.
  std::int16_t ReadWhole(legacy::Gateway& gateway, util::Table file);
  // The address order and the link index, over every place.
  void BuildIndex();
  std::size_t Bucket(std::uint64_t hashOrEntry) const {
    return static_cast<std::size_t>(hashOrEntry >> (64 - directoryBits_));
  }

  // Runs of Get Next, in the order of their places; a file read to its end without damage has
  // one.
  std::vector<Segment> segments_;
  std::size_t recordLength_ = 0;
  std::size_t linkLength_ = 0;
  // Each place's record and address, in key order.
  legacy::KeyOrderRecords records_;
  // Address in the upper 32 bits, place in the lower; sorted.
  std::vector<std::uint64_t> addresses_;
  // Sorted by hash, then by place.
  std::vector<LinkEntry, util::HugePageAllocator<LinkEntry>> byLink_;
  // Where each run of hashes with the same top `directoryBits_` bits begins in byLink_, plus one
  // end entry: a lookup then searches a handful of entries instead of the whole index, whose
  // every step would be a cache miss on a large file.
  int directoryBits_ = 0;
  std::vector<std::uint32_t, util::HugePageAllocator<std::uint32_t>> directory_;
};

}  // namespace wl::conversion
