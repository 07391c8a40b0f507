/*
 * Builds a complete file image in the 5.x or 6.x page format that platform/btrieve reads, from a
 * file spec and a list of records, so tests get files with known contents. Builder::Build runs its
 * steps in a fixed order: Validate, then DescribeKeys, then it appends pages to bytes_. First come
 * control page 0, an optional collating-sequence page and one root page per key. Records then go
 * into data pages, with their variable parts in fragment pages. Each key's index is built over the
 * slot addresses, and finally deleted slots are emptied. A 5.x image is bytes_ itself once the
 * control record is written; for 6.x, LayOutV6 rebuilds the image with those pages as logical
 * pages.
 */
#include "tools/btrieve-fixture/btrieve_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <random>

#include "platform/btrieve/btrieve_file.h"
#include "platform/btrieve/bytes.h"
#include "platform/btrieve/collation.h"
#include "util/bytes.h"

namespace wl::btrieve::fixture {

using util::ReadU16;
using util::WriteU16;
using util::WriteU32;

namespace {

// Each segment descriptor takes 30 bytes; WriteKeyDescriptors writes them back to back from
// kFirstSegment in the control page.
constexpr std::uint32_t kSegmentSize = 30;
constexpr std::uint32_t kFirstSegment = 0x110;
// Data slots begin this many bytes into a data page, while fragment data begins kVariableHeader
// bytes into a variable page.
constexpr std::uint32_t kPageHeader = 6;
constexpr std::uint32_t kVariableHeader = 0x0C;
constexpr std::uint16_t kPageCounter = 1;            // every page was "written" once
constexpr std::uint32_t kMaxFragmentsPerPage = 255;  // a fragment number is one byte
constexpr std::uint8_t kPageTypeAcs = 'A';
constexpr std::uint8_t kPageTypeData = 'D';
constexpr std::uint8_t kPageTypeVariable = 'V';
// In 6.x the type byte of key k's index pages is 0x80 + k, so key 2's pages carry 0x82.
constexpr std::uint8_t kPageTypeIndex = 0x80;  // plus the key number

// One index entry before it is placed: the key value and the record(s) it leads to.
struct IndexEntry {
  // Points into BuildKey's local values array, so an entry is valid only while that BuildKey call
  // runs.
  const std::uint8_t* key;
  // Slot addresses (page times page size plus offset) of the first and last record with this key
  // value; for a unique key the two are equal.
  std::uint32_t first;
  std::uint32_t last;
};

// Holds references to the spec, records and options, so it must not outlive them; BuildFixture
// uses it as a temporary for one Build call. Build appends to rootPage_ and DescribeKeys appends
// to entrySize_, and a 5.x Build moves bytes_ out, so each Builder serves one Build.
class Builder {
 public:
  Builder(const FileSpec& spec, const std::vector<std::string>& records,
          const WriteOptions& options)
      : spec_(spec),
        records_(records),
        options_(options),
        ps_(spec.pageSize),
        v6_(options.format == FileFormat::kV6),
        prefix_(v6_ ? 2 : 0) {}

  FixtureStatus Build(std::vector<std::uint8_t>* out);

 private:
  FixtureStatus Validate();
  // Empties the slots of the deleted records, chaining them in 5.x files.
  void FreeDeletedSlots();
  std::uint32_t LiveRecords() const {
    return static_cast<std::uint32_t>(records_.size() - options_.deleted.size());
  }
  void DescribeKeys();
  std::uint32_t NewPage();
  // The pointer is good only until the next NewPage or resize of bytes_, either of which can move
  // the buffer; callers fetch it again after growing the file.
  std::uint8_t* Page(std::uint32_t page) { return bytes_.data() + std::size_t{page} * ps_; }
  void PlaceRecords();
  void WriteVariablePart(std::uint32_t record, std::uint8_t* pointerInSlot);
  FixtureStatus BuildKey(std::size_t k);
  std::uint32_t BuildTree(std::size_t k, const std::vector<IndexEntry>& entries, std::size_t lo,
                          std::size_t hi, std::uint32_t page);
  void WriteControlRecord();
  void WriteKeyDescriptors(std::uint8_t* fcr);
  // Writes a page's own number (5.x) or its own typed reference (6.x) into its header.
  void Stamp(std::uint32_t page, std::uint8_t type);
  // How a page of key `k`'s index is named in pointers.
  std::uint32_t IndexReference(std::size_t k, std::uint32_t page) const {
    // For example, key 1 and page 7 give (0x81 << 24) | 7 in 6.x, and just 7 in 5.x.
    return v6_ ? ((std::uint32_t{kPageTypeIndex} + static_cast<std::uint32_t>(k)) << 24) | page
               : page;
  }
  // 6.x: places the logical pages built so far behind control records and allocation tables.
  std::vector<std::uint8_t> LayOutV6();

  const FileSpec& spec_;
  const std::vector<std::string>& records_;
  const WriteOptions& options_;
  const std::uint32_t ps_;
  const bool v6_;
  const std::uint32_t prefix_;          // 6.x slots begin with a 2-byte usage count
  std::vector<std::uint8_t> pageType_;  // per page built: its type for the 6.x allocation table

  FileFacts facts_;  // the keys as the reader sees them, for collation
  // Per key, by key number. entrySize_ is the key length plus 8 (12 with duplicates). dupOffset_
  // is where the key's previous/next pair lives in the slot, 0 for a unique key. rootPage_ is the
  // root page reserved in Build. entryCount_ counts distinct key values, not records.
  std::vector<std::uint16_t> entrySize_;
  std::vector<std::uint16_t> dupOffset_;
  std::vector<std::uint32_t> rootPage_;
  std::vector<std::uint32_t> entryCount_;
  // Bytes per slot: the usage prefix, the fixed record, a 4-byte variable pointer when records are
  // variable, and 8 per duplicate key.
  std::uint32_t physlen_ = 0;
  std::uint32_t slotsPerPage_ = 0;
  std::uint32_t firstDataPage_ = 0;
  std::uint32_t dataPages_ = 0;
  std::vector<std::uint32_t> address_;  // record -> address of its slot
  std::vector<std::uint8_t> bytes_;
  std::uint32_t variablePage_ = 0;  // page being filled with fragments, 0 = none
  std::uint32_t variableUsed_ = 0;  // end of the fragment data in that page
  std::uint32_t lastVariablePage_ = 0;
  std::vector<std::uint8_t> deleted_;  // per record: 1 when it is placed and then deleted
};

FixtureStatus Builder::Validate() {
  if (ps_ < 512 || ps_ > 4096 || ps_ % 512 != 0) {
    return FixtureStatus::Error("page size must be 512, 1024, ... or 4096");
  }
  if (spec_.recordLength == 0) return FixtureStatus::Error("record length must not be 0");
  if (spec_.keys.empty()) return FixtureStatus::Error("a file needs at least one key");
  std::size_t segments = 0;
  for (const KeySpec& key : spec_.keys) {
    if (key.segments.empty()) return FixtureStatus::Error("a key needs at least one segment");
    std::uint32_t length = 0;
    for (const SegmentSpec& segment : key.segments) {
      if (segment.length == 0 ||
          std::uint32_t{segment.offset} + segment.length > spec_.recordLength) {
        return FixtureStatus::Error("a key segment lies outside the record");
      }
      if (segment.useAcs && !spec_.acs) {
        return FixtureStatus::Error(
            "a segment uses an alternate collating sequence the file lacks");
      }
      if (segment.useAcs && segment.caseInsensitive) {
        return FixtureStatus::Error("a segment cannot both use an ACS and ignore case");
      }
      length += segment.length;
      ++segments;
    }
    if (length > 255) return FixtureStatus::Error("a key is longer than 255 bytes");
    std::uint32_t entry = length + (key.duplicates ? 12 : 8);
    // At least three entries must fit after 12 bytes. On 512-byte pages, a 150-byte key with
    // duplicates makes 162-byte entries and 500 / 162 = 3 passes, while a 160-byte key gives
    // 172-byte entries and 500 / 172 = 2 fails.
    if ((ps_ - 12) / entry < 3) return FixtureStatus::Error("a key is too long for the page size");
  }
  // Descriptors start at 272 (0x110) and take 30 bytes each, so a 512-byte page holds (512 - 272)
  // / 30 = 8 segments. The 6.x check below also reserves 2 bytes per key for the key table, so
  // with two keys only 7 fit.
  if (kFirstSegment + segments * kSegmentSize > ps_) {
    return FixtureStatus::Error("too many key segments for the page size");
  }
  if (spec_.acs && spec_.acs->name.size() > 8) {
    return FixtureStatus::Error("an ACS name has at most 8 characters");
  }
  for (const std::string& record : records_) {
    // A variable-length record may be longer than recordLength; the excess becomes its variable
    // part.
    if (spec_.variableLength ? record.size() < spec_.recordLength
                             : record.size() != spec_.recordLength) {
      return FixtureStatus::Error("a record does not have the record length");
    }
  }
  std::uint32_t linked = 0;
  for (const KeySpec& key : spec_.keys)
    linked += key.duplicates ? 1 : 0;
  // For example, 6.x with 100-byte records, variable length and two duplicate keys gives 2 + 100 +
  // 4 + 16 = 122.
  physlen_ = prefix_ + spec_.recordLength + (spec_.variableLength ? 4 : 0) + 8 * linked;
  if (v6_ && kFirstSegment + segments * kSegmentSize + 2 * spec_.keys.size() > ps_) {
    return FixtureStatus::Error("too many key segments for the page size");
  }
  if (physlen_ + kPageHeader > ps_)
    return FixtureStatus::Error("records too long for the page size");
  // Keeps records times physlen_ within 32 bits, because address_ holds 32-bit byte offsets.
  if (records_.size() > 0xFFFFFFFFull / physlen_) return FixtureStatus::Error("too many records");
  deleted_.assign(records_.size(), 0);
  for (std::uint32_t record : options_.deleted) {
    // Rejects an index past the end and any index named twice, with deleted_ serving as the set of
    // indexes already seen.
    if (record >= records_.size() || deleted_[record]) {
      return FixtureStatus::Error("a deleted record is not in the list or named twice");
    }
    deleted_[record] = 1;
  }
  return FixtureStatus::Ok();
}

void Builder::DescribeKeys() {
  facts_.recordLength = spec_.recordLength;
  if (spec_.acs) {
    AcsTable table;
    table.name = spec_.acs->name;
    table.map = spec_.acs->table;
    facts_.acs.push_back(table);
  }
  // Duplicate pairs follow the fixed record and the variable pointer, 8 bytes for each key that
  // allows duplicates, in key order.
  std::uint32_t dupOffset = prefix_ + spec_.recordLength + (spec_.variableLength ? 4 : 0);
  for (const KeySpec& key : spec_.keys) {
    KeyDef def;
    std::uint16_t keyFlags = kKeyExtendedType;
    if (key.duplicates) keyFlags |= kKeyDuplicates;
    if (key.modifiable) keyFlags |= kKeyModifiable;
    if (key.nullKey) keyFlags |= kKeyNullAll;
    for (std::size_t s = 0; s < key.segments.size(); ++s) {
      const SegmentSpec& spec = key.segments[s];
      SegmentDef segment;
      segment.position = spec.offset;
      segment.length = spec.length;
      segment.type = spec.type;
      segment.rawType = static_cast<std::uint8_t>(spec.type);
      segment.nullValue = spec.nullValue;
      // Key-wide flags go on every segment, and kKeySegmented marks every segment but the last.
      segment.flags = keyFlags;
      if (s + 1 < key.segments.size()) segment.flags |= kKeySegmented;
      if (spec.useAcs) segment.flags |= kKeyAlternateCollation;
      if (spec.caseInsensitive) segment.flags |= kKeyNamedAcsOrNoCase;
      if (spec.descending) segment.flags |= kKeyDescending;
      // 0 indexes the single table pushed into facts_.acs above; -1 means no alternate sequence.
      segment.acs = spec.useAcs ? 0 : -1;
      def.length = static_cast<std::uint16_t>(def.length + spec.length);
      def.segments.push_back(segment);
    }
    def.flags = def.segments[0].flags;
    def.linkedDuplicates = key.duplicates;
    def.entrySize = static_cast<std::uint16_t>(def.length + (key.duplicates ? 12 : 8));
    entrySize_.push_back(def.entrySize);
    dupOffset_.push_back(key.duplicates ? static_cast<std::uint16_t>(dupOffset) : 0);
    if (key.duplicates) dupOffset += 8;
    facts_.keys.push_back(std::move(def));
  }
}

std::uint32_t Builder::NewPage() {
  // Page numbers are positions in bytes_; the new page is zeroed and stays typed 0 until stamped.
  std::uint32_t page = static_cast<std::uint32_t>(bytes_.size() / ps_);
  bytes_.resize(bytes_.size() + ps_, 0);
  pageType_.push_back(0);
  return page;
}

void Builder::Stamp(std::uint32_t page, std::uint8_t type) {
  // PlaceRecords grows bytes_ directly rather than through NewPage, so pageType_ can be shorter
  // than the page count at this point.
  if (page >= pageType_.size()) pageType_.resize(page + 1, 0);
  pageType_[page] = type;
  // For example, 6.x data page 5 gets ('D' << 24) | 5, while a 5.x page gets just 5.
  WriteSwapped32(Page(page), v6_ ? (std::uint32_t{type} << 24) | page : page);
}

void Builder::PlaceRecords() {
  const std::size_t n = records_.size();
  std::vector<std::uint32_t> order(n);  // physical position -> record
  std::iota(order.begin(), order.end(), 0u);
  if (options_.order == PhysicalOrder::kReversed) {
    std::reverse(order.begin(), order.end());
  } else if (options_.order == PhysicalOrder::kShuffled) {
    // Fisher-Yates over mt19937, whose output the standard fixes, so a seed gives the
    // same file everywhere.
    std::mt19937 random(options_.seed);
    for (std::size_t i = n; i > 1; --i) {
      // Swaps slot i - 1 with a random j in [0, i), working from the back down to i = 2.
      std::size_t j = random() % i;
      std::swap(order[i - 1], order[j]);
    }
  }
  // For example, 512-byte pages and 100-byte slots give (512 - 6) / 100 = 5 slots per page;
  // position 7 then lands on the second data page at offset 6 + 2 × 100 = 206.
  slotsPerPage_ = (ps_ - kPageHeader) / physlen_;
  dataPages_ = static_cast<std::uint32_t>((n + slotsPerPage_ - 1) / slotsPerPage_);
  firstDataPage_ = static_cast<std::uint32_t>(bytes_.size() / ps_);
  bytes_.resize(bytes_.size() + std::size_t{dataPages_} * ps_, 0);
  address_.assign(n, 0);
  for (std::uint32_t d = 0; d < dataPages_; ++d) {
    Stamp(firstDataPage_ + d, kPageTypeData);
    WriteU16(Page(firstDataPage_ + d) + 4, 0x8000 | kPageCounter);
  }
  // Deleted records get slots too; FreeDeletedSlots empties them after the indexes are built.
  for (std::size_t position = 0; position < n; ++position) {
    std::uint32_t record = order[position];
    std::uint32_t page = firstDataPage_ + static_cast<std::uint32_t>(position / slotsPerPage_);
    std::uint32_t offset =
        kPageHeader + static_cast<std::uint32_t>(position % slotsPerPage_) * physlen_;
    address_[record] = page * ps_ + offset;
    if (v6_) WriteU16(Page(page) + offset, kPageCounter);  // a live slot
    std::memcpy(Page(page) + offset + prefix_, records_[record].data(), spec_.recordLength);
  }
  if (spec_.variableLength) {
    for (std::uint32_t record = 0; record < n; ++record) {
      // Deleted records get no fragments, since their slots are emptied later.
      if (deleted_[record]) continue;
      std::uint32_t address = address_[record];
      // Fragments may add pages, so the slot is found again after each record.
      std::vector<std::uint8_t> pointer(4, 0xFF);
      WriteVariablePart(record, pointer.data());
      std::memcpy(bytes_.data() + address + prefix_ + spec_.recordLength, pointer.data(), 4);
    }
  }
}

// Stores the variable part of `record` as a chain of fragments and sets `pointerInSlot`
// to its first fragment (left FFFFFFFF when the record has no variable part).
void Builder::WriteVariablePart(std::uint32_t record, std::uint8_t* pointerInSlot) {
  const std::string& text = records_[record];
  std::size_t left = text.size() - spec_.recordLength;
  const char* data = text.data() + spec_.recordLength;
  std::size_t patch = 0;  // where the previous fragment's pointer lives (0 = in the slot)
  bool first = true;
  while (left > 0) {
    // A page's fragment count sits at +0x0A. Its offset table grows down from the page end, with
    // entry i at ps_ - 2(i + 1), plus one more entry after the last fragment for the end of the
    // data.
    std::uint32_t count = variablePage_ ? ReadU16(Page(variablePage_) + 0x0A) : 0;
    // Room for the data, this fragment's table entry and the free-space entry after it.
    std::int64_t room =
        variablePage_ == 0 ? -1 : static_cast<std::int64_t>(ps_) - 2 * (count + 2) - variableUsed_;
    // A new page is opened when none is being filled, when the 255-fragment limit is reached, or
    // when fewer than 8 bytes are free. The 8-byte floor means a continuing fragment always
    // carries at least 4 data bytes beside its pointer. The loop then retries in the new page.
    if (variablePage_ == 0 || count >= kMaxFragmentsPerPage || room < 8) {
      variablePage_ = NewPage();
      lastVariablePage_ = variablePage_;
      std::uint8_t* page = Page(variablePage_);
      Stamp(variablePage_, kPageTypeVariable);
      WriteU16(page + 4, kPageCounter);
      WriteU32(page + 6, 0xFFFFFFFFu);
      variableUsed_ = kVariableHeader;
      continue;
    }
    // 6.x fragments all begin with the pointer to the next one; 5.x only those that go on.
    bool last = static_cast<std::size_t>(room) >= left + (v6_ ? 4 : 0);
    std::size_t take = last ? left : static_cast<std::size_t>(room) - 4;
    std::uint8_t* page = Page(variablePage_);
    std::uint32_t start = variableUsed_;
    WriteU16(page + ps_ - 2 * (count + 1),
             static_cast<std::uint16_t>(start | (last || v6_ ? 0 : 0x8000)));
    std::uint32_t body = start;
    if (!last || v6_) {
      WriteU32(page + body, 0xFFFFFFFFu);  // patched when the next piece is placed
      body += 4;
    }
    std::memcpy(page + body, data, take);
    variableUsed_ = body + static_cast<std::uint32_t>(take);
    WriteU16(page + 0x0A, static_cast<std::uint16_t>(count + 1));
    // The entry after the last fragment marks where the page's data now ends.
    WriteU16(page + ps_ - 2 * (count + 2), static_cast<std::uint16_t>(variableUsed_));

    // A fragment is named by its page number's high, low and middle bytes, in that order, followed
    // by its index within the page.
    std::uint8_t reference[4] = {
        static_cast<std::uint8_t>(variablePage_ >> 16), static_cast<std::uint8_t>(variablePage_),
        static_cast<std::uint8_t>(variablePage_ >> 8), static_cast<std::uint8_t>(count)};
    if (first) {
      std::memcpy(pointerInSlot, reference, 4);
    } else {
      std::memcpy(bytes_.data() + patch, reference, 4);
    }
    first = false;
    // The next fragment's reference goes into this fragment's first four bytes, where the
    // placeholder pointer was written.
    patch = std::size_t{variablePage_} * ps_ + start;
    data += take;
    left -= take;
  }
}

FixtureStatus Builder::BuildKey(std::size_t k) {
  const KeySpec& spec = spec_.keys[k];
  const KeyDef& def = facts_.keys[k];
  const std::size_t n = records_.size();
  // Every record's key value, segments back to back.
  std::vector<std::uint8_t> values(n * def.length);
  std::vector<std::uint32_t> members;
  members.reserve(n);
  for (std::uint32_t r = 0; r < n; ++r) {
    std::uint8_t* value = values.data() + std::size_t{r} * def.length;
    bool allNull = true;
    for (const SegmentSpec& segment : spec.segments) {
      std::memcpy(value, records_[r].data() + segment.offset, segment.length);
      for (std::uint16_t i = 0; i < segment.length; ++i) {
        allNull = allNull && value[i] == segment.nullValue;
      }
      value += segment.length;
    }
    // A record is left out of this index when it is deleted, or when the key is a null key and
    // every byte of every segment equals that segment's null value.
    if (!(spec.nullKey && allNull) && !deleted_[r]) members.push_back(r);
  }
  auto valueOf = [&](std::uint32_t r) { return values.data() + std::size_t{r} * def.length; };
  // Plain strings and unsigned big-endian bytes need no collation: a byte compare will do,
  // which keeps a million-record sort quick.
  bool bytewise = std::all_of(def.segments.begin(), def.segments.end(), [](const SegmentDef& s) {
    return s.type == KeyType::kString &&
           (s.flags & (kKeyAlternateCollation | kKeyDescending | kKeyNamedAcsOrNoCase)) == 0;
  });
  auto less = [&](std::uint32_t a, std::uint32_t b) {
    if (bytewise) return std::memcmp(valueOf(a), valueOf(b), def.length) < 0;
    return CompareKeys(def, facts_, valueOf(a), valueOf(b)) < 0;
  };
  // Sample data often arrives in key order already; sorting is then skipped.
  if (!std::is_sorted(members.begin(), members.end(), less)) {
    std::stable_sort(members.begin(), members.end(), less);
  }

  std::vector<IndexEntry> entries;
  for (std::size_t i = 0; i < members.size();) {
    std::size_t j = i + 1;
    // After sorting, !less means equal, so [i, j) is the run of records that share members[i]'s
    // value.
    while (j < members.size() && !less(members[i], members[j]))
      ++j;
    if (!spec.duplicates && j - i > 1) {
      return FixtureStatus::Error("key " + std::to_string(k) + " is unique but records " +
                                  std::to_string(members[i]) + " and " +
                                  std::to_string(members[i + 1]) + " share a value");
    }
    if (spec.duplicates) {
      // The chain runs in insertion order: `members` is stably sorted.
      for (std::size_t m = i; m < j; ++m) {
        std::uint8_t* pair = bytes_.data() + address_[members[m]] + dupOffset_[k];
        WriteSwapped32(pair, m > i ? address_[members[m - 1]] : kNoPointer);
        WriteSwapped32(pair + 4, m + 1 < j ? address_[members[m + 1]] : kNoPointer);
      }
    }
    // Each distinct value gets one entry holding the addresses of the first and last record in its
    // run. If records 2, 4 and 9 share a value, their chain runs 2, 4, 9, because members began in
    // record order.
    entries.push_back({valueOf(members[i]), address_[members[i]], address_[members[j - 1]]});
    i = j;
  }
  entryCount_[k] = static_cast<std::uint32_t>(entries.size());
  // The root goes into the page reserved in Build, so its number is known before the tree grows;
  // BuildTree adds pages only for children.
  BuildTree(k, entries, 0, entries.size(), rootPage_[k]);
  return FixtureStatus::Ok();
}

// Writes entries [lo, hi) as a B-tree whose root is `page` (a fresh page when 0) and
// answers the root's page number. Inner pages hold real entries; children sit between.
std::uint32_t Builder::BuildTree(std::size_t k, const std::vector<IndexEntry>& entries,
                                 std::size_t lo, std::size_t hi, std::uint32_t page) {
  const KeyDef& def = facts_.keys[k];
  const std::uint32_t size = entrySize_[k];
  // The number of entries that fit after 12 bytes, the same figure Validate checked to be at least
  // 3.
  const std::uint64_t max = (ps_ - 12) / size;
  const std::uint64_t count = hi - lo;
  if (page == 0) page = NewPage();

  std::vector<std::size_t> separators;  // entries kept in this page
  std::vector<std::uint32_t> children;
  if (count > max) {
    // The smallest height that holds `count`, and each child's capacity one level down.
    std::uint64_t childCapacity = max;
    // childCapacity starts at a leaf's capacity. A tree one level taller holds (childCapacity +
    // 1)(max + 1) - 1 entries, so the loop stops at the first height whose next level up can hold
    // count.
    while ((childCapacity + 1) * (max + 1) - 1 < count)
      childCapacity = (childCapacity + 1) * (max + 1) - 1;
    // For example, max 3 and count 10: childCapacity stays 3 because 4 × 4 - 1 = 15 ≥ 10, and
    // childCount = (10 + 1 + 3) / 4 = 3. The 8 non-separator entries split 3, 3, 2, giving
    // children [0, 3), [4, 7) and [8, 10), with separators 3 and 7.
    std::uint64_t childCount = (count + 1 + childCapacity) / (childCapacity + 1);
    if (childCount < 2) childCount = 2;
    std::uint64_t rest = count - (childCount - 1);
    std::size_t at = lo;
    for (std::uint64_t c = 0; c < childCount; ++c) {
      std::size_t take =
          static_cast<std::size_t>(rest / childCount + (c < rest % childCount ? 1 : 0));
      children.push_back(BuildTree(k, entries, at, at + take, 0));
      at += take;
      if (c + 1 < childCount) separators.push_back(at++);
    }
  } else {
    for (std::size_t i = lo; i < hi; ++i)
      separators.push_back(i);
  }

  // After the children: they may have grown the file.
  Stamp(page, static_cast<std::uint8_t>(kPageTypeIndex + k));
  std::uint8_t* bytes = Page(page);
  WriteU16(bytes + 4, kPageCounter);
  WriteU16(bytes + 6, static_cast<std::uint16_t>(separators.size()));
  // The header keeps the last child at +0x08 and the first at +0x0C. Entry i's trailing pointer
  // names child i + 1, and the final entry's is 0, since its right child is the one at +0x08.
  WriteSwapped32(bytes + 0x08, children.empty() ? kNoPointer : IndexReference(k, children.back()));
  // An empty 6.x root names page 0 on its left, as the engine leaves it.
  std::uint32_t left = v6_ && count == 0 ? 0 : kNoPointer;
  WriteSwapped32(bytes + 0x0C, children.empty() ? left : IndexReference(k, children.front()));
  for (std::size_t i = 0; i < separators.size(); ++i) {
    const IndexEntry& entry = entries[separators[i]];
    std::uint8_t* out = bytes + 0x10 + i * size;
    std::memcpy(out, entry.key, def.length);
    WriteSwapped32(out + def.length, entry.first);
    // Only keys with duplicates store the last record of the run, and their entries are 4 bytes
    // longer to hold it.
    if (def.linkedDuplicates) WriteSwapped32(out + def.length + 4, entry.last);
    std::uint32_t right = i + 1 < separators.size()
                              ? (children.empty() ? kNoPointer : IndexReference(k, children[i + 1]))
                              : 0;
    WriteSwapped32(out + size - 4, right);
  }
  return page;
}

void Builder::FreeDeletedSlots() {
  const std::vector<std::uint32_t>& deleted = options_.deleted;
  for (std::size_t i = 0; i < deleted.size(); ++i) {
    std::uint8_t* slot = bytes_.data() + address_[deleted[i]];
    // The whole slot is zeroed, which also clears the 6.x usage count PlaceRecords wrote for a
    // live slot.
    std::memset(slot, 0, physlen_);
    // In 5.x only, each emptied slot points at the next deleted one, in the order options_.deleted
    // lists them; WriteControlRecord puts the first at +0x10.
    if (!v6_) WriteSwapped32(slot, i + 1 < deleted.size() ? address_[deleted[i + 1]] : kNoPointer);
  }
}

void Builder::WriteControlRecord() {
  std::uint8_t* fcr = Page(0);
  // Counts the pages once every other step has appended its own, so this must run last.
  const std::uint32_t pages = static_cast<std::uint32_t>(bytes_.size() / ps_);
  WriteU16(fcr + 0x04, kPageCounter + 1);
  WriteU16(fcr + 0x06, 0x0400);
  WriteU16(fcr + 0x08, static_cast<std::uint16_t>(ps_));
  WriteU32(fcr + 0x0C, 0xFFFFFFFFu);
  WriteSwapped32(fcr + 0x10,
                 options_.deleted.empty() ? kNoPointer : address_[options_.deleted.front()]);
  WriteU16(fcr + 0x14, static_cast<std::uint16_t>(spec_.keys.size()));
  WriteU16(fcr + 0x16, spec_.recordLength);
  WriteU16(fcr + 0x18, static_cast<std::uint16_t>(physlen_));
  WriteSwapped32(fcr + 0x1A, LiveRecords());
  WriteSwapped32(fcr + 0x1E, dataPages_ ? firstDataPage_ + dataPages_ - 1 : 0);
  WriteU16(fcr + 0x24, 1);
  WriteSwapped32(fcr + 0x26, pages);
  // Deleted records still fill slots, so all records count. For example, with 506 usable bytes and
  // 100-byte slots, 7 records leave 2 in the last page and 306 bytes free; 10 records fill it and
  // leave 6.
  std::uint32_t inLast = static_cast<std::uint32_t>(records_.size() % slotsPerPage_);
  if (inLast == 0 && !records_.empty()) inLast = slotsPerPage_;
  WriteU16(fcr + 0x2A,
           static_cast<std::uint16_t>(dataPages_ ? ps_ - kPageHeader - inLast * physlen_ : 0));
  if (spec_.variableLength) {
    fcr[0x38] = 0xFF;
    // Uses the same high, low, middle byte order as a fragment reference.
    fcr[0x39] = static_cast<std::uint8_t>(lastVariablePage_ >> 16);
    fcr[0x3A] = static_cast<std::uint8_t>(lastVariablePage_);
    fcr[0x3B] = static_cast<std::uint8_t>(lastVariablePage_ >> 8);
    WriteU16(fcr + 0x106, 0x0001);
  }
  WriteKeyDescriptors(fcr);
}

void Builder::WriteKeyDescriptors(std::uint8_t* fcr) {
  std::uint8_t* out = fcr + kFirstSegment;
  std::vector<std::uint16_t> firstSegment;
  for (std::size_t k = 0; k < facts_.keys.size(); ++k) {
    const KeyDef& def = facts_.keys[k];
    firstSegment.push_back(static_cast<std::uint16_t>(out - fcr));
    for (std::size_t s = 0; s < def.segments.size(); ++s, out += kSegmentSize) {
      const SegmentDef& segment = def.segments[s];
      if (s == 0) {
        // The same per-page entry count that BuildTree uses, stored together with its half.
        std::uint16_t max = static_cast<std::uint16_t>((ps_ - 12) / entrySize_[k]);
        WriteSwapped32(out + 0x00, IndexReference(k, rootPage_[k]));
        WriteSwapped32(out + 0x04, entryCount_[k]);
        WriteU16(out + 0x0A, def.length);
        WriteU16(out + 0x0C, entrySize_[k]);
        WriteU16(out + 0x0E, max);
        WriteU16(out + 0x10, static_cast<std::uint16_t>(max / 2));
        WriteU16(out + 0x12, dupOffset_[k]);
      }
      WriteU16(out + 0x08, segment.flags);
      // Positions are stored from the start of the slot, so 6.x adds the 2-byte usage prefix.
      WriteU16(out + 0x14, static_cast<std::uint16_t>(segment.position + prefix_));
      WriteU16(out + 0x16, segment.length);
      if (v6_) out[0x18] = static_cast<std::uint8_t>(kPageTypeIndex + k);
      if (segment.acs >= 0) WriteU16(out + 0x1A, 1);  // the sequence lives on page 1
      out[0x1C] = segment.rawType;
      out[0x1D] = segment.nullValue;
    }
  }
  if (v6_) {
    // The key table: where each key's first segment descriptor sits.
    std::uint16_t table = static_cast<std::uint16_t>(out - fcr);
    WriteU16(fcr + 0x78, table);
    for (std::size_t k = 0; k < firstSegment.size(); ++k) {
      WriteU16(fcr + table + 2 * k, firstSegment[k]);
    }
  }
}

std::vector<std::uint8_t> Builder::LayOutV6() {
  const std::uint32_t logicalPages = static_cast<std::uint32_t>(bytes_.size() / ps_);
  // Each allocation table describes ps_ / 4 - 2 logical pages, and each group takes ps_ / 4
  // physical pages: two table copies, then its pages.
  const std::uint32_t perTable = ps_ / 4 - 2;
  const std::uint32_t groups = (logicalPages - 1 + perTable - 1) / perTable;
  auto physicalOf = [&](std::uint32_t logical) {
    std::uint32_t group = (logical - 1) / perTable;
    // For example, with 512-byte pages there are 126 pages per table and a stride of 128: logical
    // 1 maps to physical 4, logical 126 to 129 and logical 127 to 132. Physical 0 and 1 hold the
    // control record copies, 2 and 3 the first table, and 130 and 131 the second.
    return 2 + group * (ps_ / 4) + 2 + (logical - 1 - group * perTable);
  };
  std::uint32_t physicalPages = logicalPages > 1 ? physicalOf(logicalPages - 1) + 1 : 4;
  std::vector<std::uint8_t> file(std::size_t{physicalPages} * ps_, 0);
  auto at = [&](std::uint32_t physical) { return file.data() + std::size_t{physical} * ps_; };

  // Two copies of the control record; the second, with the larger count, is the one in force.
  std::uint8_t* fcr = Page(0);
  fcr[0] = 'F';
  fcr[1] = 'C';
  WriteU16(fcr + 0x06, 0);
  WriteU16(fcr + 0x08, static_cast<std::uint16_t>(ps_));
  WriteU32(fcr + 0x0C, 0xFFFFFFFFu);
  WriteSwapped32(fcr + 0x10, kNoPointer);
  WriteU16(fcr + 0x14, static_cast<std::uint16_t>(spec_.keys.size()));
  WriteU16(fcr + 0x16, spec_.recordLength);
  WriteU16(fcr + 0x18, static_cast<std::uint16_t>(physlen_));
  WriteSwapped32(fcr + 0x1A, LiveRecords());
  WriteU16(fcr + 0x22, 0xFFFF);
  WriteU16(fcr + 0x24, 1);
  WriteSwapped32(fcr + 0x26, logicalPages);
  if (spec_.variableLength) {
    std::memset(fcr + 0x38, 0xFF, 4);
    WriteU16(fcr + 0x106, 0x0001);
  }
  if (spec_.acs) {
    std::memset(fcr + 0x3C, ' ', 8);
    // Validate limits the name to 8 bytes, so the copy stays inside the space-filled field.
    std::memcpy(fcr + 0x3C, spec_.acs->name.data(), spec_.acs->name.size());
  }
  WriteU16(fcr + 0x4A, 0x0600);
  std::uint16_t linked = 0;
  std::uint16_t firstPair = 0;
  std::size_t segments = 0;
  for (std::size_t k = 0; k < spec_.keys.size(); ++k) {
    segments += spec_.keys[k].segments.size();
    if (!spec_.keys[k].duplicates) continue;
    // firstPair is the slot offset of the first duplicate key's pair, and linked is the number of
    // such keys.
    if (linked++ == 0) firstPair = dupOffset_[k];
  }
  WriteU16(fcr + 0x72, firstPair);
  WriteU16(fcr + 0x74, linked);
  fcr[0x76] = static_cast<std::uint8_t>(spec_.keys.size());
  fcr[0x77] = static_cast<std::uint8_t>(segments);
  WriteKeyDescriptors(fcr);
  // Copy 0 gets count 1 and the 0x4000 word. Copy 1 is taken from fcr, not from copy 0, so it
  // lacks that word.
  std::memcpy(at(0), fcr, ps_);
  WriteU32(at(0) + 0x04, 1);
  WriteU16(at(0) + 0x0A, 0x4000);  // what the engine leaves in the copy not in force
  std::memcpy(at(1), fcr, ps_);
  WriteU32(at(1) + 0x04, 2);

  for (std::uint32_t group = 0; group < groups; ++group) {
    std::uint8_t* table = at(2 + group * (ps_ / 4));
    table[0] = 'P';
    table[1] = 'P';
    WriteU16(table + 2, 1);
    WriteU32(table + 4, 2);
    for (std::uint32_t j = 1; j <= perTable; ++j) {
      std::uint32_t logical = group * perTable + j;
      if (logical >= logicalPages) break;
      std::uint32_t physical = physicalOf(logical);
      // Entry j sits at 4 + 4j, so entries begin at byte 8. It stores the physical page's high
      // byte, then the logical page's type, then the physical page's low and middle bytes.
      std::uint8_t* entry = table + 4 + 4 * j;
      entry[0] = static_cast<std::uint8_t>(physical >> 16);
      entry[1] = pageType_[logical];
      entry[2] = static_cast<std::uint8_t>(physical);
      entry[3] = static_cast<std::uint8_t>(physical >> 8);
      std::memcpy(at(physical), Page(logical), ps_);
    }
    // table + ps_ is the next physical page, the second table slot of this group.
    std::memcpy(table + ps_, table, ps_);  // the second copy, older
    WriteU32(table + ps_ + 4, 1);
  }
  return file;
}

FixtureStatus Builder::Build(std::vector<std::uint8_t>* out) {
  FixtureStatus status = Validate();
  if (!status.ok) return status;
  DescribeKeys();
  // Page 0 is reserved now and filled last, once the page count and slot addresses are known.
  NewPage();  // the file control record
  if (spec_.acs) {
    std::uint32_t page = NewPage();
    Stamp(page, kPageTypeAcs);
    std::uint8_t* acs = Page(page);
    acs[6] = 0xAC;
    std::memset(acs + 7, ' ', 8);
    std::memcpy(acs + 7, spec_.acs->name.data(), spec_.acs->name.size());
    std::memcpy(acs + 0x0F, spec_.acs->table.data(), 256);
  }
  // Roots are reserved before any data page so their numbers are fixed; BuildTree fills them
  // later.
  for (std::size_t k = 0; k < spec_.keys.size(); ++k)
    rootPage_.push_back(NewPage());
  entryCount_.assign(spec_.keys.size(), 0);
  // Records must be placed first, because the key entries and duplicate chains use address_.
  PlaceRecords();
  for (std::size_t k = 0; k < spec_.keys.size(); ++k) {
    status = BuildKey(k);
    if (!status.ok) return status;
  }
  FreeDeletedSlots();
  // The 6.x layout copies pages out of bytes_, whereas the 5.x image is bytes_ itself, moved out
  // after the control record is written.
  if (v6_) {
    *out = LayOutV6();
  } else {
    WriteControlRecord();
    *out = std::move(bytes_);
  }
  return FixtureStatus::Ok();
}

}  // namespace

FixtureStatus BuildFixture(const FileSpec& spec, const std::vector<std::string>& records,
                           const WriteOptions& options, std::vector<std::uint8_t>* out) {
  // Cleared first, so a failed build leaves `out` empty.
  out->clear();
  return Builder(spec, records, options).Build(out);
}

FixtureStatus WriteFixture(const std::string& path, const FileSpec& spec,
                           const std::vector<std::string>& records, const WriteOptions& options) {
  std::vector<std::uint8_t> bytes;
  FixtureStatus status = BuildFixture(spec, records, options, &bytes);
  if (!status.ok) return status;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return FixtureStatus::Error("cannot create " + path);
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // The close result is checked as well, since buffered data may be written out only at close; on
  // failure the partly written file is left in place.
  bool closed = std::fclose(file) == 0;
  if (!written || !closed) return FixtureStatus::Error("cannot write " + path);
  return FixtureStatus::Ok();
}

}  // namespace wl::btrieve::fixture
