#include "platform/btrieve/btrcall.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/btrieve/btrieve_file.h"
#include "platform/btrieve/collation.h"
#include "platform/btrieve/cursor.h"
#include "platform/btrieve/salvage.h"
#include "platform/btrieve/stat_block.h"
#include "platform/btrieve/status.h"
#include "platform/btrieve/walk_marks.h"
#include "util/bytes.h"
#include "util/text.h"

namespace wl::btrieve {

using util::ReadU32;
using util::WriteU32;

namespace {

// What an open writes into the caller's position block: a tag, the handle of the open
// file in the engine's table, and a check value that a stale or foreign block will not
// carry.
constexpr std::uint8_t kBlockTag[4] = {'W', 'L', 'B', 'T'};
// Enough for any sane program; the table must not grow without bound on a runaway caller.
constexpr std::size_t kMaxOpenFiles = 1024;

// The damage the reads of one open file met. The set of pages holds no more than the pages
// the file names (at most one per damaged read), so it stays bounded by the file.
struct DamageLog {
  DamageFacts facts;
  std::unordered_set<std::uint32_t> pages;

  void Note(const DamageNote& note) {
    ++facts.damagedReads;
    facts.lastReason = note.reason;
    if (!pages.insert(note.page).second) return;
    ++facts.pageTotal;
    if (facts.pages.size() < DamageFacts::kMaxPages) facts.pages.push_back(note.page);
  }
};

// The engine's one lock. A call holds it for about one record's copy: taking a system mutex
// costs a record read a fifth of its time, a spin almost nothing. A waiter spins on reads
// (no bus traffic) and yields, so a holder that reads from the disk meanwhile costs it little.
class SpinLock {
 public:
  // The names std::lock_guard calls.
  // NOLINTBEGIN(readability-identifier-naming)
  void lock() {
    while (locked_.exchange(true, std::memory_order_acquire)) {
      while (locked_.load(std::memory_order_relaxed))
        std::this_thread::yield();
    }
  }
  void unlock() { locked_.store(false, std::memory_order_release); }
  // NOLINTEND(readability-identifier-naming)

 private:
  std::atomic<bool> locked_{false};
};

struct OpenFile {
  std::uint32_t check = 0;
  std::unique_ptr<BtrieveFile> file;
  // Opened with kOpenSalvage: key 0 reads from here. Declared after `file`, which it reads.
  std::unique_ptr<SalvagedFile> salvaged;
  WalkMarks marks;  // what the current walk met, for each cursor in turn; outlives them
  // The position: on a key's index, or on key 0 of `salvaged`; never both.
  std::unique_ptr<Cursor> cursor;
  std::unique_ptr<SalvageCursor> salvageCursor;
  std::vector<std::uint8_t> record;  // scratch, reused between reads
  DamageNote note;                   // where and why the last read answered 2
  DamageLog damage;
  // Set by the general way after each call: `cursor` is set, and Get Next needs no more checks
  // than the key number and the key buffer's length.
  bool stepsFast = false;
};

class Engine {
 public:
  std::int16_t Call(std::int16_t operation, std::uint8_t* block, std::uint8_t* data,
                    std::int16_t* dataLength, std::uint8_t* key, std::int16_t keyLength,
                    std::int16_t keyNumber) {
    // Get Next on a position in an index is nearly every call a conversion makes: it takes the
    // shortest way, and anything else (or anything out of the ordinary) the general one.
    if (operation == kOpGetNext && block != nullptr && data != nullptr && dataLength != nullptr &&
        key != nullptr) {
      std::lock_guard<SpinLock> lock(mutex_);
      OpenFile* open = Find(block);
      if (open != nullptr && open->stepsFast && open->cursor->Key() == keyNumber &&
          keyLength >= open->cursor->KeyLength()) {
        return NextInIndex(*open, data, dataLength, key);
      }
    }
    return CallGeneral(operation, block, data, dataLength, key, keyLength, keyNumber);
  }

  [[gnu::noinline]] std::int16_t CallGeneral(std::int16_t operation, std::uint8_t* block,
                                             std::uint8_t* data, std::int16_t* dataLength,
                                             std::uint8_t* key, std::int16_t keyLength,
                                             std::int16_t keyNumber) {
    switch (operation) {
      case kOpOpen:
        return Open(block, key, keyLength, keyNumber);
      case kOpStop: {
        std::lock_guard<SpinLock> lock(mutex_);
        files_.clear();
        last_ = nullptr;
        return kStatusOk;
      }
      case kOpStat:
      case kOpGetPosition:
      case kOpGetFirst:
      case kOpGetNext:
      case kOpGetGreaterOrEqual:
        break;
      default:
        return kStatusInvalidOperation;
    }
    if (block == nullptr) return kStatusPositionBlockLength;
    std::lock_guard<SpinLock> lock(mutex_);
    OpenFile* open = Find(block);
    if (open == nullptr) return kStatusFileNotOpen;
    if (data == nullptr || dataLength == nullptr) return kStatusDataBufferLength;
    if (operation == kOpStat) return Stat(*open, data, dataLength);
    if (operation == kOpGetPosition) return GetPosition(*open, data, dataLength);
    const std::int16_t status =
        Get(*open, operation, data, dataLength, key, keyLength, keyNumber, &open->note);
    if (status == kStatusIoError) open->damage.Note(open->note);
    // A position in the index of a file of fixed-length records steps without the checks
    // above: they hold until the next call that is not a Get Next on the same key.
    open->stepsFast = open->cursor != nullptr && !open->file->Facts().variableLength;
    return status;
  }

  bool DamageOf(const std::uint8_t* block, DamageFacts* facts) {
    if (block == nullptr) return false;
    std::lock_guard<SpinLock> lock(mutex_);
    OpenFile* open = Find(block);
    if (open == nullptr) return false;
    *facts = open->damage.facts;
    if (open->salvaged) facts->skippedPages = open->file->DamagedPageList();
    return true;
  }

  bool LetGoOfPages(const std::uint8_t* block) {
    if (block == nullptr) return false;
    std::lock_guard<SpinLock> lock(mutex_);
    OpenFile* open = Find(block);
    // A salvage comes back to the pages it passed.
    if (open == nullptr || open->salvaged) return false;
    open->file->LetGoOfPages();
    return true;
  }

  // What the salvage of the file open in `block` found; false when it was not opened so.
  bool CountsOf(const std::uint8_t* block, SalvageCounts* counts) {
    if (block == nullptr) return false;
    std::lock_guard<SpinLock> lock(mutex_);
    OpenFile* open = Find(block);
    if (open == nullptr || !open->salvaged) return false;
    *counts = open->salvaged->Counts();
    return true;
  }

 private:
  OpenFile* Find(const std::uint8_t* block) {
    if (std::memcmp(block, kBlockTag, 4) != 0) return nullptr;
    std::uint32_t handle = ReadU32(block + 4);
    // Callers read one file many times in a row; the last hit spares the table lookup.
    if (last_ == nullptr || lastHandle_ != handle) {
      auto it = files_.find(handle);
      if (it == files_.end()) return nullptr;
      lastHandle_ = handle;
      last_ = &it->second;
    }
    return last_->check == ReadU32(block + 8) ? last_ : nullptr;
  }

  [[gnu::noinline]] std::int16_t Open(std::uint8_t* block, const std::uint8_t* key,
                                      std::int16_t keyLength, std::int16_t mode) {
    if (block == nullptr) return kStatusPositionBlockLength;
    if (key == nullptr || keyLength <= 0) return kStatusInvalidFileName;
    // The path is the key buffer's text, without the blanks and NULs that pad it.
    const std::uint8_t* end = key + keyLength;
    const std::uint8_t* nul = std::find(key, end, std::uint8_t{0});
    const std::string path(util::TrimEnd(
        std::string_view(reinterpret_cast<const char*>(key), static_cast<std::size_t>(nul - key))));
    if (path.empty()) return kStatusInvalidFileName;

    // Reading the file can take a while; other positions need not wait for it.
    BtrieveFile::OpenResult opened = BtrieveFile::Open(path);
    if (opened.status != kStatusOk) return opened.status;
    std::unique_ptr<SalvagedFile> salvaged;
    if (mode == kOpenSalvage) salvaged = std::make_unique<SalvagedFile>(*opened.file);

    std::lock_guard<SpinLock> lock(mutex_);
    OpenFile* existing = Find(block);
    if (existing != nullptr) {
      // What reads the old file goes before it.
      existing->stepsFast = false;
      existing->cursor.reset();
      existing->salvageCursor.reset();
      existing->salvaged.reset();
      existing->file = std::move(opened.file);
      existing->salvaged = std::move(salvaged);
      existing->damage = DamageLog{};
      return kStatusOk;
    }
    if (files_.size() >= kMaxOpenFiles) return kStatusFileTableFull;
    std::uint32_t handle = nextHandle_++;
    if (nextHandle_ == 0) nextHandle_ = 1;
    OpenFile& slot = files_[handle];
    slot.check = static_cast<std::uint32_t>(random_()) | 1u;
    slot.file = std::move(opened.file);
    slot.salvaged = std::move(salvaged);
    std::memset(block, 0, kPositionBlockSize);
    std::memcpy(block, kBlockTag, 4);
    WriteU32(block + 4, handle);
    WriteU32(block + 8, slot.check);
    return kStatusOk;
  }

  [[gnu::noinline]] static std::int16_t Stat(OpenFile& open, std::uint8_t* data,
                                             std::int16_t* dataLength) {
    std::vector<std::uint8_t> stat = BuildStatBlock(open.file->Facts());
    if (open.salvaged) {
      // Below 4 GiB of slots: the count fits its four bytes.
      WriteU32(stat.data() + kStatRecordCount, static_cast<std::uint32_t>(open.salvaged->Size()));
    } else if (open.file->Facts().recordCount > open.file->PageCapacity()) {
      // A count the file's pages cannot hold is a damaged header, not a number to pass on.
      // (A file cut short is measured by the pages its header names, so it keeps its count.)
      open.damage.Note({0, "the header counts " + std::to_string(open.file->Facts().recordCount) +
                               " records; its " +
                               std::to_string(open.file->Facts().namedPageCount) +
                               " pages hold at most " + std::to_string(open.file->PageCapacity())});
      return kStatusIoError;
    }
    std::size_t room = static_cast<std::uint16_t>(*dataLength);
    std::size_t written = std::min(room, stat.size());
    std::memcpy(data, stat.data(), written);
    *dataLength = static_cast<std::int16_t>(written);
    // The record count is what callers need; key specifications beyond the buffer are
    // left out, as far as they do not fit.
    return room >= kStatFileSpecSize ? kStatusOk : kStatusDataBufferLength;
  }

  [[gnu::noinline]] static std::int16_t GetPosition(const OpenFile& open, std::uint8_t* data,
                                                    std::int16_t* dataLength) {
    std::uint32_t address = 0;
    if (open.salvageCursor && open.salvageCursor->OnRecord()) {
      address = open.salvaged->AddressAt(open.salvageCursor->Place());
    } else if (open.cursor && open.cursor->OnRecord()) {
      address = open.cursor->Address();
    } else {
      return kStatusInvalidPositioning;
    }
    if (static_cast<std::uint16_t>(*dataLength) < 4) return kStatusDataBufferLength;
    WriteU32(data, address);
    *dataLength = 4;
    return kStatusOk;
  }

  // Get Next where the general way has checked all but the key number and the key buffer's
  // length: a file of fixed-length records with a position in an index.
  static std::int16_t NextInIndex(OpenFile& open, std::uint8_t* data, std::int16_t* dataLength,
                                  std::uint8_t* key) {
    const std::int16_t status =
        FromCursor(open, open.cursor->Next(), data, dataLength, key, &open.note);
    if (status == kStatusIoError) open.damage.Note(open.note);
    return status;
  }

  // Answers 2 with where and why in `note`.
  static std::int16_t Get(OpenFile& open, std::int16_t operation, std::uint8_t* data,
                          std::int16_t* dataLength, std::uint8_t* key, std::int16_t keyLength,
                          std::int16_t keyNumber, DamageNote* note) {
    const FileFacts& facts = open.file->Facts();
    if (keyNumber < 0 || static_cast<std::size_t>(keyNumber) >= facts.keys.size()) {
      return kStatusInvalidKeyNumber;
    }
    const KeyDef& def = facts.keys[static_cast<std::size_t>(keyNumber)];
    if (key == nullptr || keyLength < 0 || static_cast<std::uint16_t>(keyLength) < def.length) {
      return kStatusKeyBufferTooShort;
    }

    std::int16_t status = kStatusOk;
    if (operation == kOpGetNext) {
      if (open.salvageCursor) {
        if (keyNumber != 0) return kStatusKeyNumberChanged;
        status = open.salvageCursor->Next();
        return status == kStatusOk ? Deliver(open, def, data, dataLength, key, note) : status;
      }
      if (!open.cursor) return kStatusInvalidPositioning;
      if (open.cursor->Key() != keyNumber) return kStatusKeyNumberChanged;
      status = open.cursor->Next();
    } else if (open.salvaged && keyNumber == 0) {
      if (operation == kOpGetGreaterOrEqual && !CanCollate(def)) return kStatusInvalidKeyType;
      open.cursor.reset();
      if (!open.salvageCursor) open.salvageCursor = std::make_unique<SalvageCursor>(*open.salvaged);
      if (operation == kOpGetFirst) {
        status = open.salvageCursor->First();
      } else {
        std::vector<std::uint8_t> wanted(key, key + def.length);
        status = open.salvageCursor->SeekGreaterOrEqual(wanted.data());
      }
      return status == kStatusOk ? Deliver(open, def, data, dataLength, key, note) : status;
    } else {
      if (operation == kOpGetGreaterOrEqual && !CanCollate(def)) return kStatusInvalidKeyType;
      open.salvageCursor.reset();
      if (!open.cursor || open.cursor->Key() != keyNumber) {
        open.cursor = std::make_unique<Cursor>(*open.file, keyNumber, &open.marks);
      }
      if (operation == kOpGetFirst) {
        status = open.cursor->First();
      } else {
        std::vector<std::uint8_t> wanted(key, key + def.length);
        status = open.cursor->SeekGreaterOrEqual(wanted.data());
      }
    }
    return FromCursor(open, status, data, dataLength, key, note);
  }

  // After a step of the cursor that answered `status`: the record it stands on, into the
  // buffers as Get leaves them. Answers 2 with where and why in `note`.
  static std::int16_t FromCursor(OpenFile& open, std::int16_t status, std::uint8_t* data,
                                 std::int16_t* dataLength, std::uint8_t* key, DamageNote* note) {
    if (status != kStatusOk) {
      if (status == kStatusIoError) *note = open.cursor->Damage();
      return status;
    }
    const std::uint8_t* record = open.cursor->Record();
    std::size_t size = open.file->Facts().recordLength;
    if (open.file->Facts().variableLength) {
      open.record.clear();
      status = open.file->ReadRecord(open.cursor->Slot(), &open.record, note);
      if (status != kStatusOk) return status;
      record = open.record.data();
      size = open.record.size();
    }
    open.cursor->CopyKeyValue(key);
    return CopyOut(record, size, data, dataLength);
  }

  // The salvaged record the salvage cursor stands on, into the buffers as Get leaves them.
  // Answers 2 with where and why in `note` when the file no longer holds the record.
  static std::int16_t Deliver(OpenFile& open, const KeyDef& def, std::uint8_t* data,
                              std::int16_t* dataLength, std::uint8_t* key, DamageNote* note) {
    const FileFacts& facts = open.file->Facts();
    const std::size_t place = open.salvageCursor->Place();
    auto gone = [&] {
      note->page = open.salvaged->AddressAt(place) / facts.pageSize;
      note->reason = "page " + std::to_string(note->page) +
                     ": a record the salvage found is gone: the file changed after it was opened";
      return kStatusIoError;
    };
    const std::uint8_t* slot = open.salvaged->SlotAt(place);
    if (slot == nullptr) return gone();
    // The key first: reading a variable part reads other pages, after which `slot` is stale.
    CopyKeyValue(facts, def, slot, key);
    if (!facts.variableLength) {
      return CopyOut(slot + facts.slotPrefix, facts.recordLength, data, dataLength);
    }
    if (!open.salvaged->ReadRecord(place, &open.record)) return gone();
    return CopyOut(open.record.data(), open.record.size(), data, dataLength);
  }

  // As much of the record as the data buffer holds; 22 when that is not all of it.
  static std::int16_t CopyOut(const std::uint8_t* record, std::size_t size, std::uint8_t* data,
                              std::int16_t* dataLength) {
    std::size_t room = static_cast<std::uint16_t>(*dataLength);
    std::size_t written = std::min(room, size);
    std::memcpy(data, record, written);
    *dataLength = static_cast<std::int16_t>(static_cast<std::uint16_t>(written));
    return written == size ? kStatusOk : kStatusDataBufferLength;
  }

  SpinLock mutex_;
  std::unordered_map<std::uint32_t, OpenFile> files_;
  std::uint32_t nextHandle_ = 1;
  std::uint32_t lastHandle_ = 0;
  OpenFile* last_ = nullptr;  // points into files_ (node-based: stable until erased)
  std::mt19937 random_{std::random_device{}()};
};

Engine& TheEngine() {
  static Engine engine;
  return engine;
}

}  // namespace

bool DamageFactsOf(const void* positionBlock, DamageFacts* facts) {
  return TheEngine().DamageOf(static_cast<const std::uint8_t*>(positionBlock), facts);
}

bool LetGoOfPages(const void* positionBlock) {
  return TheEngine().LetGoOfPages(static_cast<const std::uint8_t*>(positionBlock));
}

bool SalvageCountsOf(const void* positionBlock, SalvageCounts* counts) {
  return TheEngine().CountsOf(static_cast<const std::uint8_t*>(positionBlock), counts);
}

std::int16_t BTRCALL(std::int16_t operation, void* positionBlock, void* dataBuffer,
                     std::int16_t* dataLength, void* keyBuffer, std::int16_t keyLength,
                     std::int16_t keyNumber) {
  return TheEngine().Call(operation, static_cast<std::uint8_t*>(positionBlock),
                          static_cast<std::uint8_t*>(dataBuffer), dataLength,
                          static_cast<std::uint8_t*>(keyBuffer), keyLength, keyNumber);
}

}  // namespace wl::btrieve
