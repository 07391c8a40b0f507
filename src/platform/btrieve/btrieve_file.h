#pragma once

// One Btrieve data file, never written. Open reads its header (and, 6.x, its page allocation
// table); pages are read when needed and kept within a bound while the file is open (a page
// pointer answered here stays valid until the next call that may read, or while the page is
// pinned). It answers the
// file's facts (record and page sizes, keys, collating sequences) and turns the file's own
// page references and record addresses into bytes, checking each against the file so that
// a damaged file yields a status instead of a wild read. Not for concurrent use.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/btrieve/bytes.h"
#include "platform/btrieve/damage_facts.h"
#include "platform/btrieve/file_bytes.h"
#include "platform/btrieve/key_types.h"
#include "util/status.h"

namespace wl::btrieve {

enum class FormatVersion { kV5, kV6 };

struct SegmentDef {
  std::uint16_t position = 0;  // 0-based offset in the record (after any v6 slot prefix)
  std::uint16_t length = 0;
  std::uint16_t flags = 0;
  KeyType type = KeyType::kString;  // old-style keys are mapped to string or unsigned binary
  std::uint8_t rawType = 0;         // as stored, for reports
  std::uint8_t nullValue = 0;
  int acs = -1;  // index into FileFacts::acs, or -1
};

struct KeyDef {
  std::vector<SegmentDef> segments;
  std::uint16_t flags = 0;   // flags of the first segment
  std::uint16_t length = 0;  // sum of the segment lengths
  std::uint32_t root = 0;    // page reference of the root index page
  std::uint32_t entryCount = 0;
  std::uint16_t entrySize = 0;
  bool linkedDuplicates = false;  // entries carry first/last of a chain through the records
  std::uint16_t dupOffset = 0;    // offset in the physical slot of the [previous][next] pair
};

struct AcsTable {
  std::string name;
  std::array<std::uint8_t, 256> map{};
};

struct FileFacts {
  FormatVersion version = FormatVersion::kV5;
  std::uint16_t versionWord = 0;
  std::uint16_t pageSize = 0;
  std::uint16_t recordLength = 0;
  std::uint16_t physicalRecordLength = 0;
  std::uint16_t slotPrefix = 0;  // 2 in 6.x files (a per-record usage counter)
  std::uint32_t recordCount = 0;
  // Pages a reference may name and the file can resolve (logical pages in 6.x, as far as the
  // allocation table is in the file).
  std::uint32_t pageCount = 0;
  std::uint32_t physicalPageCount = 0;  // whole pages in the file
  // Pages the header names (5.x: the page count at 0x26 where the file holds fewer; 6.x: the
  // logical page count at 0x26); never fewer than pageCount.
  std::uint32_t namedPageCount = 0;
  std::uint16_t fileFlags = 0;
  bool variableLength = false;
  std::string defaultAcsName;  // 6.x only; empty when the file names none
  // 5.x: the first free slot's address, the data page being filled and how many of its bytes
  // no slot has used yet. Salvage leaves those slots out; a reader of the index never needs them.
  std::uint32_t freeSlotHead = 0xFFFFFFFFu;
  std::uint32_t lastDataPage = 0;
  std::uint16_t lastPageFree = 0;
  std::vector<KeyDef> keys;
  std::vector<AcsTable> acs;
};

class BtrieveFile {
 public:
  // The outcome of an open: status 0 and a file, or a status and a reason for people.
  struct OpenResult {
    std::int16_t status = 0;
    std::string reason;
    std::unique_ptr<BtrieveFile> file;
  };

  // Opens the file at `path` read-only and reads its header. A page is read as the file is
  // when it is read; a page the file no longer holds then reads as lost. Its pages take at
  // most `residentLimit` bytes of memory.
  static OpenResult Open(const std::string& path,
                         std::size_t residentLimit = FileBytes::kResidentLimit);
  // Parses bytes already in memory (tests and the fuzz target).
  static OpenResult FromBytes(std::vector<std::uint8_t> bytes);

  const FileFacts& Facts() const { return facts_; }

  // The page an index reference names (v5: page number; v6: type byte and logical page),
  // or nullptr when the reference does not name an index page of `key` in this file.
  const std::uint8_t* IndexPage(std::uint32_t reference, int key) const;

  // The physical slot a record address names, or nullptr when the address does not name a
  // live record slot of a data page. With `page` and `index`, also the page the address names
  // and the slot's number in that page.
  const std::uint8_t* Slot(std::uint32_t address) const;
  const std::uint8_t* Slot(std::uint32_t address, std::uint32_t* page, std::uint32_t* index) const;

  // The slot at `address` when it lies on the page of `current`, the slot at `currentAddress`
  // that Slot answered (still pinned); nullptr when it lies elsewhere or names no slot in use
  // (Slot then tells). A walk in file order finds most records beside the last one.
  const std::uint8_t* SlotBeside(const std::uint8_t* current, std::uint32_t currentAddress,
                                 std::uint32_t address, std::uint32_t* index) const;

  // Asks the processor for the record slot at `address` ahead of its use, when its page is in
  // memory and not known to be other than a data page; reads nothing. Answers the page, or
  // kNoPage when it fetched nothing. A walk that lands all over the file then waits for memory
  // once per record less.
  static constexpr std::uint32_t kNoPage = 0xFFFFFFFFu;
  std::uint32_t Prefetch(std::uint32_t address) const;
  // For a look ahead along a duplicate chain: the address at `offset` in the slot at `address`
  // (its chain's next), when that slot lies on a page in memory that is not known to be other
  // than a data page, after asking the processor for the slot it names (Prefetch); kNoPointer
  // otherwise. Reads nothing from the disk, pins nothing, and checks only what keeps its read
  // inside the page: the answer is a guess of where a walk goes next, and the walk checks
  // every record it lands on.
  std::uint32_t PeekNext(std::uint32_t address, std::uint32_t offset) const;

  // The page number a reference names: 5.x references are page numbers, 6.x ones carry a type
  // in the top byte.
  std::uint32_t PageNumberOf(std::uint32_t reference) const;

  // Keeps page `page` (a number a reference names) where IndexPage, Slot or DataPage answered
  // it until as many UnpinPage calls; whoever keeps such a pointer past another read pins it.
  // REQUIRES: one of those answered the page's bytes since the last call that may read.
  void PinPage(std::uint32_t page) const { bytes_.Pin(PhysicalOf(page)); }
  void UnpinPage(std::uint32_t page) const { bytes_.Unpin(PhysicalOf(page)); }
  // From now on, a read in file order keeps the pages it passes (within the bound) instead of
  // giving their buffers to the pages ahead: for a reader that comes back to them.
  void KeepPassedPages() const { bytes_.KeepPassedExtents(); }
  // Gives back the memory of the pages nobody pins, to be read again when next needed: for a
  // reader done with the file for a while.
  void LetGoOfPages() const { bytes_.GiveBackIdle(); }
  // The memory the file's pages take now, in bytes.
  std::size_t MemoryHeld() const { return bytes_.MemoryHeld(); }

  // Appends the record in `slot` (fixed part, then any variable part) to `out`.
  // Answers 0, or 2 when the variable part is damaged, saying where and why in `note`.
  std::int16_t ReadRecord(const std::uint8_t* slot, std::vector<std::uint8_t>* out,
                          DamageNote* note = nullptr) const;

  // True when the file was cut short (an incomplete copy) and page `page`, which its header
  // names, lies beyond the end of what is left; or when the page could not be read when it was
  // first needed (the file shrank after it was opened).
  bool CutOff(std::uint32_t page) const;
  // "cut short: the header names N pages, the file holds M" for a file that holds fewer pages
  // than its header and allocation table name; for a whole file, why a page could not be read
  // since, or empty.
  const std::string& CutReason() const {
    return cutReason_.empty() ? bytes_.LoadFailure() : cutReason_;
  }

  // An upper bound on the number of records that can be read from the file (its sound data
  // pages times the slots of a page): a chain through the slots that takes more steps than
  // this is going round a cycle.
  std::uint64_t SlotCapacity() const;

  // An upper bound on the number of records the file's size allows (every page its header
  // names taken for a data page, so a file cut short still answers its whole count): a header
  // that counts more cannot be true. Looser than
  // SlotCapacity on purpose: a damaged data page makes records unreadable, not the
  // header's count wrong, and the count is what tells how many were lost.
  std::uint64_t PageCapacity() const { return pageCapacity_; }

  // The bytes of page `page` (a number a reference may name) when it is a checked data page;
  // nullptr otherwise.
  const std::uint8_t* DataPage(std::uint32_t page) const;
  // How many record slots a data page holds.
  std::uint32_t SlotsPerPage() const { return slotsPerPage_; }
  // Pages that may have held records but are not sound data pages: 5.x pages that do not carry
  // their own number (what they were cannot be told) and a page cut off at the file's end;
  // 6.x data pages of the allocation table that lie past the end or do not name themselves.
  // (And the pages a file cut short has lost.)
  // These three read every page the first time one of them is asked.
  std::uint64_t DamagedPages() const;
  // The first DamageFacts::kMaxPages of those pages, in page order.
  const std::vector<std::uint32_t>& DamagedPageList() const;

 private:
  BtrieveFile() = default;
  BtrieveFile(const BtrieveFile&) = delete;
  BtrieveFile& operator=(const BtrieveFile&) = delete;

  // Parses the file's bytes; the open answers what this finds.
  static OpenResult Parsed(std::unique_ptr<BtrieveFile> file);
  // The failures below carry the status the open answers and the reason for people.
  util::Status Parse();
  util::Status ParseV5();
  util::Status ParseV6();
  // The record layout and the keys, read from the active control record `fcr`, then checked
  // against each other (the slot must hold the record and every key's duplicate pointers).
  util::Status ParseKeys(const std::uint8_t* fcr);
  // The record lengths, count and file flags; refuses the layouts this reader does not read.
  util::Status ParseRecordFacts(const std::uint8_t* fcr);
  // 6.x: where key k's first segment descriptor is, from the key table.
  util::Status FindKey(const std::uint8_t* fcr, std::uint16_t k, std::size_t* offset) const;
  // Key k's segment descriptors from `offset` on, into `key`; `offset` ends past the last one.
  util::Status ParseKey(const std::uint8_t* fcr, std::uint16_t k, std::size_t* offset, KeyDef* key);
  // One segment descriptor, appended to `key`; the first also gives the key's own facts.
  util::Status ParseSegment(const std::uint8_t* fcr, std::uint16_t k, std::size_t offset,
                            KeyDef* key);
  // The key's length and index entry size agree with its segments and the page size; tells
  // linked-duplicate keys apart.
  util::Status CheckKeyEntries(std::uint16_t k, KeyDef* key) const;
  // The physical record length is the record plus the prefix, variable pointer and duplicate
  // pairs the keys need, and one slot fits a page.
  util::Status CheckSlotLayout(std::uint32_t linkedKeys) const;
  util::Status LoadAcs(std::uint32_t reference, int* index);
  // The bytes of logical page `page`, checked to carry `type` (v6) and its own number;
  // nullptr otherwise. v5 files ignore `type`.
  const std::uint8_t* PageOf(std::uint32_t page, std::uint8_t type) const;
  // What a walk needs to know of data pages before it reads any.
  void PrepareDataPages();
  // Reads page `page` to tell whether it is a checked data page; answers its isDataPage_ mark.
  std::uint8_t ClassifyPage(std::uint32_t page) const;
  // Every page once: the sound data pages and the damaged ones.
  void ScanDataPages() const;
  void CountDamagedPage(std::uint32_t page) const;
  // The bytes of physical page `physical`, or nullptr when the file cannot give them.
  const std::uint8_t* PhysicalPage(std::uint32_t physical) const;
  std::uint32_t PhysicalOf(std::uint32_t page) const {
    return facts_.version == FormatVersion::kV6 ? physicalOfLogical_[page] : page;
  }
  // For Prefetch and PeekNext, which only guess: the bytes of page `page` when they are in
  // memory and the page is not known to be other than a data page (one the walk has not landed
  // on yet is not classified, but may well be in memory); nullptr otherwise. Reads nothing.
  const std::uint8_t* ResidentGuess(std::uint32_t page) const {
    if (page >= isDataPage_.size() || isDataPage_[page] == kPageOther) return nullptr;
    return bytes_.Resident(PhysicalOf(page));
  }
  // A buffer is about to hold other pages: its data pages must be checked again when next read.
  static void Evicted(void* self, std::size_t firstPage, const std::uint8_t* bytes,
                      std::size_t pages);
  // Names the file cut short when it holds fewer than `needed` pages (or ends inside a page).
  void CheckLength(std::uint64_t needed);

  // The file's bytes: read from the file as needed (Open), or handed over (FromBytes).
  FileBytes bytes_;
  std::size_t size_ = 0;
  // The control records (both copies of a 6.x file), while the open parses them.
  std::vector<std::uint8_t> control_;
  FileFacts facts_;
  std::vector<std::uint32_t> physicalOfLogical_;  // v6: PAT, index = logical page
  std::vector<std::uint8_t> typeOfLogical_;       // v6: page type from the PAT
  std::vector<std::uint32_t> acsPages_;           // page of each entry of facts_.acs
  // Per page a reference may name: kPageUnknown until the page is read, then kPageData when
  // it is a checked data page (its bytes are then in memory: a buffer that goes to other
  // pages makes its data pages unknown again) or kPageOther. Looked up for every
  // record, it spares a read of the page header far from the record.
  static constexpr std::uint8_t kPageUnknown = 0;
  static constexpr std::uint8_t kPageData = 1;
  static constexpr std::uint8_t kPageOther = 2;
  mutable std::vector<std::uint8_t> isDataPage_;
  // Per offset in a page: 0, or 1 + the number of the slot that begins there.
  std::vector<std::uint16_t> slotAt_;
  std::uint32_t pageShift_ = 0;  // log2 of the page size, 0 when not a power of 2
  mutable bool scanned_ = false;
  mutable std::uint64_t slotCapacity_ = 0;
  std::uint64_t pageCapacity_ = 0;
  std::uint32_t slotsPerPage_ = 0;
  mutable std::uint64_t damagedPages_ = 0;
  mutable std::vector<std::uint32_t> damagedPageList_;
  std::string cutReason_;
};

// Inline: a walk asks this once per record.
inline const std::uint8_t* BtrieveFile::Slot(std::uint32_t address, std::uint32_t* page,
                                             std::uint32_t* index) const {
  const std::uint32_t ps = facts_.pageSize;
  // Common page sizes are powers of two.
  const std::uint32_t pageNumber = pageShift_ ? address >> pageShift_ : address / ps;
  const std::uint32_t offset = pageShift_ ? address & (ps - 1) : address % ps;
  *page = pageNumber;
  const std::uint16_t slotNumber = slotAt_[offset];
  if (slotNumber == 0 || pageNumber >= isDataPage_.size()) return nullptr;
  std::uint8_t kind = isDataPage_[pageNumber];
  if (kind == kPageUnknown) kind = ClassifyPage(pageNumber);
  if (kind != kPageData) return nullptr;
  *index = slotNumber - 1u;
  const bool v6 = facts_.version == FormatVersion::kV6;
  const std::uint8_t* bytes = bytes_.Page(v6 ? physicalOfLogical_[pageNumber] : pageNumber);
  if (bytes == nullptr) return nullptr;
  const std::uint8_t* slot = bytes + offset;
  if (v6 && slot[0] == 0 && slot[1] == 0) return nullptr;  // a free slot: no usage count
  return slot;
}

inline const std::uint8_t* BtrieveFile::SlotBeside(const std::uint8_t* current,
                                                   std::uint32_t currentAddress,
                                                   std::uint32_t address,
                                                   std::uint32_t* index) const {
  if (pageShift_ == 0 || (address >> pageShift_) != (currentAddress >> pageShift_)) return nullptr;
  const std::uint32_t mask = facts_.pageSize - 1u;
  const std::uint16_t slotNumber = slotAt_[address & mask];
  if (slotNumber == 0) return nullptr;
  const std::uint8_t* slot = current - (currentAddress & mask) + (address & mask);
  if (facts_.version == FormatVersion::kV6 && slot[0] == 0 && slot[1] == 0) return nullptr;
  *index = slotNumber - 1u;
  return slot;
}

inline std::uint32_t BtrieveFile::Prefetch(std::uint32_t address) const {
  if (pageShift_ == 0) return kNoPage;
  const std::uint32_t page = address >> pageShift_;
  const std::uint8_t* bytes = ResidentGuess(page);
  if (bytes == nullptr) return kNoPage;
  // Every line of the slot: the caller copies the whole record, and a line left to the copy
  // is a wait for memory of its own.
  const auto first = reinterpret_cast<std::uintptr_t>(bytes + (address & (facts_.pageSize - 1u)));
  const std::uintptr_t last = first + facts_.physicalRecordLength - 1;
  for (std::uintptr_t line = first & ~std::uintptr_t{63}; line <= last; line += 64)
    __builtin_prefetch(reinterpret_cast<const void*>(line));
  return page;
}

inline std::uint32_t BtrieveFile::PeekNext(std::uint32_t address, std::uint32_t offset) const {
  if (pageShift_ == 0) return kNoPointer;
  const std::uint32_t page = address >> pageShift_;
  const std::uint32_t within = address & (facts_.pageSize - 1u);
  if (slotAt_[within] == 0 || std::size_t{within} + offset + 4 > facts_.pageSize) return kNoPointer;
  const std::uint8_t* bytes = ResidentGuess(page);
  if (bytes == nullptr) return kNoPointer;
  const std::uint32_t next = ReadSwapped32(bytes + within + offset);
  if (next != kNoPointer) (void)Prefetch(next);
  return next;
}

}  // namespace wl::btrieve
