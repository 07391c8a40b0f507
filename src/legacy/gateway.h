#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "legacy/engine_facts.h"
#include "legacy/event_records.h"
#include "legacy/fixed_text.h"
#include "legacy/key_order_records.h"
#include "legacy/vehicle_record.h"
#include "util/table.h"

namespace wl::legacy {

// The 128 bytes the record manager keeps per open file. The system passes them back unchanged
// and never reads or writes them itself.
inline constexpr std::size_t kPositionBlockSize = 128;
using PositionBlock = std::array<std::uint8_t, kPositionBlockSize>;

// The operations the system asks of the record manager, by the record manager's own numbers.
inline constexpr std::int16_t kOpOpen = 0;
inline constexpr std::int16_t kOpGetNext = 6;
inline constexpr std::int16_t kOpGetGreaterOrEqual = 9;
inline constexpr std::int16_t kOpGetFirst = 12;
inline constexpr std::int16_t kOpStat = 15;
// The address of the record a file's position stands on; moves nothing.
inline constexpr std::int16_t kOpGetPosition = 22;
inline constexpr std::int16_t kOpStop = 25;

// The statuses the system tells apart: a record was read, the end of the file was met, the
// file is damaged.
inline constexpr std::int16_t kStatusOk = 0;
inline constexpr std::int16_t kStatusEndOfFile = 9;
inline constexpr std::int16_t kStatusIoError = 2;

// The status a call answers when it could not be made at all: no entry point bound, or a
// caller's index or length the call cannot carry. Nonzero, so every read loop ends on it.
inline constexpr std::int16_t kStatusCallNotMade = -1;

// Open modes, passed as the key number of an Open. Salvage reads key 0 of a file whose index
// is damaged from the live records in its data pages.
inline constexpr std::int16_t kOpenNormal = 0;
inline constexpr std::int16_t kOpenSalvage = -99;

// The record manager's entry point, shaped like the classic client library's BTRCALL:
// operation, position block, data buffer, data length, key buffer, key length, key number.
using EntryPoint = std::int16_t (*)(std::int16_t, void*, void*, std::int16_t*, void*, std::int16_t,
                                    std::int16_t);

// The key length of every call except Stat.
inline constexpr std::size_t kKeyLength = 128;

// The old files, each named by the table made from it: a file and its table share their index,
// which is also the element of positionBlocks and fileKeyBuffers the file uses.
inline constexpr util::Table kVehicleFile = util::Table::kVehicle;
inline constexpr util::Table kMaintenanceFile = util::Table::kMaintenance;
inline constexpr util::Table kPartFile = util::Table::kParts;
inline constexpr util::Table kImageFile = util::Table::kImages;
inline constexpr int kFileCount = util::kTableCount;

// The one way into the record manager, and the buffers its calls share. One Gateway lives as
// long as the program; the window, the command line and the conversion receive it by
// reference. The buffers are the gateway's own: callers change them only through the
// operations below, and read them by the names the rest of the system speaks of
// (positionBlocks, openKeyBuffer, fileKeyBuffers, keyNumber, lastStatus and the four record
// buffers).
//
// Every buffer keeps its byte image (one byte per character, Windows-1252 by default), so the
// conversion of buffers to their images and back around a call is the identity and a call
// allocates nothing. Whatever the status, the buffers afterwards hold what the engine left in
// them; bytes it did not write keep what they held before the call.
//
// Not thread-safe: it belongs to the one thread that drives the window or the command line.
class Gateway {
 public:
  // Bound to the record manager linked into the program.
  Gateway();
  // Bound to the given entry point. Null stands for a record manager that cannot be reached:
  // then every call answers kStatusCallNotMade and touches no buffer.
  explicit Gateway(EntryPoint entryPoint);

  Gateway(const Gateway&) = delete;
  Gateway& operator=(const Gateway&) = delete;

  void BindEntryPoint(EntryPoint entryPoint) { entryPoint_ = entryPoint; }

  // The file set's calls. Each keeps its status in lastStatus and answers it.
  //
  // Open of one of the four files into its position block: `path` goes into openKeyBuffer (cut or
  // padded to its 128 characters), the data buffer is the file's record buffer, and `mode` is the
  // key number of this call only; every other call passes 0. A value outside the four files answers
  // kStatusCallNotMade and touches nothing.
  std::int16_t Open(util::Table file, std::string_view path, std::int16_t mode);
  // Stat on element `index` (0 to 4) of positionBlocks into the caller's Stat block and key
  // buffer. An index outside 0 to 4 has no position block to pass: no call is made and the
  // status is kStatusCallNotMade.
  template <std::size_t N>
  std::int16_t Stat(std::int16_t index, std::span<std::byte> statBlock, FixedText<N>& key) {
    keyNumber_ = 0;
    if (index < 0 || static_cast<std::size_t>(index) >= positionBlocks_.size()) {
      lastStatus_ = kStatusCallNotMade;
    } else {
      lastStatus_ = Call(kOpStat, positionBlocks_[static_cast<std::size_t>(index)], statBlock, key);
    }
    return lastStatus_;
  }
  // Stop on stopPositionBlock, with the vehicle record buffer and openKeyBuffer.
  std::int16_t Stop();
  // A status the caller found in what a call delivered (a Stat block whose count no file can
  // hold) stands as the last one, for the report that follows.
  void SetLastStatus(std::int16_t status) { lastStatus_ = status; }
  // The key number is 0 for every call but an Open's; a new run says so again.
  void ResetKeyNumber() { keyNumber_ = 0; }

  // A read of one old file (Get First, Get Next, Get Greater or Equal): the file's position
  // block, its record buffer with the record length, its key buffer with key length 128.
  // A value outside the four files answers kStatusCallNotMade.
  std::int16_t Read(std::int16_t operation, util::Table file);

  // Puts `key` into the key buffer of one of the four files for its next read, cut or padded with
  // blanks to 128 characters: the key a Get Greater or Equal searches for, blanks before a Get
  // First. Any other value changes nothing.
  void SetFileKey(util::Table file, std::string_view key) {
    if (!IsFile(file)) return;
    fileKeyBuffers_[util::TableIndex(file)].Assign(key);
  }

  // A read on the position block of one of the four files with the caller's own data and key
  // buffers, so that the gateway's record and key buffers keep what they hold. A value outside the
  // four files answers kStatusCallNotMade.
  template <std::size_t N>
  std::int16_t ReadInto(std::int16_t operation, util::Table file, std::span<std::byte> data,
                        FixedText<N>& key) {
    if (!IsFile(file)) return kStatusCallNotMade;
    return Call(operation, positionBlocks_[util::TableIndex(file)], data, key);
  }

  // Get Position on one of the four files: the 4-byte address of the record the file's position
  // stands on. It moves nothing and changes no buffer of the gateway. None when the call answers a
  // nonzero status or an address of another length, or cannot be made.
  std::optional<std::uint32_t> GetPosition(util::Table file);

  // Reads one of the four files whole in key order: Get First, then Get Next up to the first
  // nonzero status, on the file's own position block but with a data and a key buffer of the read's
  // own, so the record and key buffers keep what they hold. `visit(record)` is called with
  // every record as the engine delivered it, standing on it (GetPosition names its address),
  // and answers false to end the read there. The data buffer has one byte more than the record
  // length, so a longer record shows by its length. Answers the status that ended the read:
  // kStatusEndOfFile once every record was visited, kStatusOk when `visit` ended it,
  // kStatusCallNotMade for a value outside the four files or a call that cannot be made.
  template <typename Visit>
  std::int16_t ReadInKeyOrder(util::Table file, Visit&& visit) {
    const std::size_t recordLength = RecordImage(file).size();
    if (recordLength == 0 || recordLength >= kMaxDataLength) return kStatusCallNotMade;
    const auto room = static_cast<std::int16_t>(recordLength + 1);
    std::vector<char> data(recordLength + 1);
    ScratchKey key;
    key.fill(' ');
    PositionBlock& block = positionBlocks_[util::TableIndex(file)];
    std::int16_t length = room;
    std::int16_t status = CallEngine(kOpGetFirst, block, data.data(), length, key);
    while (status == kStatusOk) {
      if (!visit(std::span<const char>(data.data(), static_cast<std::size_t>(length)))) {
        return kStatusOk;
      }
      length = room;
      status = CallEngine(kOpGetNext, block, data.data(), length, key);
    }
    return status;
  }

  // Reads one of the four files whole in key order, as the Test does: Get First, then Get Next
  // up to the first nonzero status, on the file's own position block with a data buffer of
  // exactly the record length and a key buffer of the walk's own, so the record and key buffers
  // keep what they hold. Answers the records read and the read that ended the walk with its
  // status (kStatusCallNotMade for a value outside the four files).
  //
  // A file asked for with KeepWalksOf also has Get Position called after every record, and a
  // walk that reaches the end of the file with every record filling the buffer is kept for
  // TakeKeptWalk: the conversion, which reads that file whole in key order again, then takes
  // what this walk read instead of reading it a second time.
  struct WalkEnd {
    std::int64_t reached = 0;
    std::int16_t operation = kOpGetFirst;
    std::int16_t status = kStatusCallNotMade;
  };
  WalkEnd WalkWhole(util::Table file);
  void KeepWalksOf(util::Table file, bool keep) {
    if (IsFile(file)) keepWalks_[util::TableIndex(file)] = keep;
  }
  bool KeepsWalksOf(util::Table file) const {
    return IsFile(file) && keepWalks_[util::TableIndex(file)];
  }
  // The records of the last kept walk of `file` with their addresses, once: what
  // ReadInKeyOrder would deliver now, had the file not changed since. None when no walk was
  // kept or a call on the file's position block came after it (Stop, an Open, any read).
  std::optional<KeyOrderRecords> TakeKeptWalk(util::Table file);

  // Tells the linked record manager that the pages of one of the four files are not needed
  // for a while (its walk is kept for the conversion): their memory goes to the other files'
  // reads, and they are read again when next needed. Nothing for any other value or entry
  // point.
  void LetGoOfPages(util::Table file);

  // What the linked record manager's salvage found in one of the four files, opened with
  // kOpenSalvage into its position block. None for a file opened otherwise, for any other value,
  // and for an entry point that is not the linked record manager's.
  std::optional<SalvageCounts> SalvageCountsOf(util::Table file) const;

  // What the linked record manager's reads of one of the four files met of damage since it was
  // opened: the pages (a bounded list and their count), how many reads answered status 2 and the
  // last one's reason, and for a file opened with kOpenSalvage the pages its salvage skipped.
  // None for a file not open, for any other value, and for an entry point that is not the
  // linked record manager's.
  std::optional<DamageFacts> DamageOf(util::Table file) const;

  // The byte image of the record buffer of one of the four files (its size is the record length);
  // empty for any other value. Callers that already hold a record the engine delivered may put it
  // here as a read would.
  std::span<std::byte> RecordImage(util::Table file) {
    return IsFile(file) ? recordImages_[util::TableIndex(file)] : std::span<std::byte>();
  }

  // The buffers by their names. Element i of positionBlocks and fileKeyBuffers belongs to
  // file i; element 4 of positionBlocks is unused. stopPositionBlock is only for Stop and is
  // never opened. openKeyBuffer holds Open's path, is Stop's key, and is the key text of the
  // reports. lastStatus is the status of the last Open, Stat or Stop.
  const std::array<PositionBlock, 5>& positionBlocks() const { return positionBlocks_; }
  const PositionBlock& stopPositionBlock() const { return stopPositionBlock_; }
  const FixedText<kKeyLength>& openKeyBuffer() const { return openKeyBuffer_; }
  const std::array<FixedText<kKeyLength>, kFileCount>& fileKeyBuffers() const {
    return fileKeyBuffers_;
  }
  std::int16_t keyNumber() const { return keyNumber_; }
  std::int16_t lastStatus() const { return lastStatus_; }

  // The record buffers. A writer may change a field of the record it converts (a blank event
  // number becomes a sequence number); the next read of the file replaces it.
  VehicleBuffer& VehicleRecord() { return vehicleRecord_; }
  const VehicleBuffer& VehicleRecord() const { return vehicleRecord_; }
  MaintenanceBuffer& MaintenanceRecord() { return maintenanceRecord_; }
  const MaintenanceBuffer& MaintenanceRecord() const { return maintenanceRecord_; }
  PartBuffer& PartRecord() { return partRecord_; }
  const PartBuffer& PartRecord() const { return partRecord_; }
  ImageBuffer& ImageRecord() { return imageRecord_; }
  const ImageBuffer& ImageRecord() const { return imageRecord_; }

 private:
  // Data lengths travel as 16-bit signed numbers.
  static constexpr std::size_t kMaxDataLength = 0x7FFF;

  // One of the four old files, not a number cast from something else.
  static bool IsFile(util::Table file) { return util::TableIndex(file) < kFileCount; }

  // One call of the record manager with keyNumber as the key number. The data length is the
  // size of data (set afresh for every call; what the engine writes back is not read); the key
  // buffer is passed as its N characters followed by a zero byte, with key length N.
  template <std::size_t N>
  std::int16_t Call(std::int16_t operation, PositionBlock& positionBlock, std::span<std::byte> data,
                    FixedText<N>& key) {
    static_assert(N <= 255, "the engine takes key lengths up to 255");
    const std::int16_t status =
        CallEngine(operation, positionBlock, data, key.Image(), static_cast<std::int16_t>(N));
    key.Terminate();
    return status;
  }
  std::int16_t CallEngine(std::int16_t operation, PositionBlock& positionBlock,
                          std::span<std::byte> data, char* keyImage, std::int16_t keyLength);
  // A call that hands the engine `dataLength` bytes of room and keeps the length it answers,
  // with a key buffer of kKeyLength characters and one byte more that is not the key's.
  using ScratchKey = std::array<char, kKeyLength + 1>;
  std::int16_t CallEngine(std::int16_t operation, PositionBlock& positionBlock, void* data,
                          std::int16_t& dataLength, ScratchKey& key);

  std::array<PositionBlock, 5> positionBlocks_{};
  PositionBlock stopPositionBlock_{};
  FixedText<kKeyLength> openKeyBuffer_;
  std::array<FixedText<kKeyLength>, kFileCount> fileKeyBuffers_;
  std::int16_t keyNumber_ = 0;
  std::int16_t lastStatus_ = 0;

  VehicleBuffer vehicleRecord_;
  MaintenanceBuffer maintenanceRecord_;
  PartBuffer partRecord_;
  ImageBuffer imageRecord_;
  // The byte images of the four record buffers, by file: where the files' reads differ.
  std::array<std::span<std::byte>, kFileCount> recordImages_;

  EntryPoint entryPoint_ = nullptr;

  // A call on `positionBlock` comes: a walk of its file kept before no longer tells what a walk
  // now would read.
  void ForgetKeptWalk(const PositionBlock& positionBlock) {
    for (std::size_t i = 0; i < kept_.size(); ++i) {
      if (&positionBlocks_[i] == &positionBlock) kept_[i].reset();
    }
  }
  std::array<bool, kFileCount> keepWalks_{};
  std::array<std::optional<KeyOrderRecords>, kFileCount> kept_;
};

}  // namespace wl::legacy
