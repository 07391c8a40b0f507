#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "legacy/event_records.h"
#include "legacy/fixed_text.h"
#include "legacy/vehicle_record.h"
#include "platform/btrieve/btrcall.h"
#include "platform/btrieve/status.h"

namespace wl::legacy {

// The 128 bytes the record manager keeps per open file. The system passes them back unchanged
// and never reads or writes them itself.
using PositionBlock = std::array<std::uint8_t, btrieve::kPositionBlockSize>;

// The operations the system asks of the record manager.
inline constexpr std::int16_t kOpOpen = btrieve::kOpOpen;
inline constexpr std::int16_t kOpGetNext = btrieve::kOpGetNext;
inline constexpr std::int16_t kOpGetGreaterOrEqual = btrieve::kOpGetGreaterOrEqual;
inline constexpr std::int16_t kOpGetFirst = btrieve::kOpGetFirst;
inline constexpr std::int16_t kOpStat = btrieve::kOpStat;
inline constexpr std::int16_t kOpGetPosition = btrieve::kOpGetPosition;
inline constexpr std::int16_t kOpStop = btrieve::kOpStop;

// The statuses the system tells apart: a record was read, the end of the file was met, the
// file is damaged.
inline constexpr std::int16_t kStatusOk = btrieve::kStatusOk;
inline constexpr std::int16_t kStatusEndOfFile = btrieve::kStatusEndOfFile;
inline constexpr std::int16_t kStatusIoError = btrieve::kStatusIoError;

// The status a call answers when it could not be made at all: no entry point bound, or a
// caller's index or length the call cannot carry. Nonzero, so every read loop ends on it.
inline constexpr std::int16_t kStatusCallNotMade = -1;

// The key length of every call except Stat.
inline constexpr std::size_t kKeyLength = 128;

// Indexes of the old files, the element of positionBlocks and fileKeyBuffers each one uses.
inline constexpr int kVehicleFile = 0;
inline constexpr int kMaintenanceFile = 1;
inline constexpr int kPartFile = 2;
inline constexpr int kImageFile = 3;
inline constexpr int kFileCount = 4;

// The one way into the record manager, and the buffers its calls share. One Gateway lives as
// long as the program; the window, the command line and the conversion receive it by
// reference. The member names are the ones the rest of the system speaks of.
//
// Every buffer keeps its byte image (one byte per character, Windows-1252 by default), so the
// conversion of buffers to their images and back around a call is the identity and a call
// allocates nothing. Whatever the status, the buffers afterwards hold what the engine left in
// them; bytes it did not write keep what they held before the call.
//
// Not thread-safe: it belongs to the one thread that drives the window or the command line.
class Gateway {
 public:
  // Bound to the record manager linked into the program (btrieve::BTRCALL).
  Gateway();
  // Bound to the given entry point. Null stands for a record manager that cannot be reached:
  // then every call answers kStatusCallNotMade and touches no buffer.
  explicit Gateway(btrieve::BtrCallFn entryPoint);

  Gateway(const Gateway&) = delete;
  Gateway& operator=(const Gateway&) = delete;

  void BindEntryPoint(btrieve::BtrCallFn entryPoint) { entryPoint_ = entryPoint; }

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

  // A read of one old file (Get First, Get Next, Get Greater or Equal): the file's position
  // block, its record buffer with the record length, its key buffer with key length 128.
  // A fileIndex outside 0 to 3 answers kStatusCallNotMade.
  std::int16_t Read(std::int16_t operation, int fileIndex);

  // Get Position on file 0 to 3: the 4-byte address of the record the file's position stands
  // on. It moves nothing and changes no buffer of the gateway. None when the call answers a
  // nonzero status or an address of another length, or cannot be made.
  std::optional<std::uint32_t> GetPosition(int fileIndex);

  // Reads file 0 to 3 whole in key order: Get First, then Get Next up to the first nonzero
  // status, on the file's own position block but with a data and a key buffer of the read's
  // own, so the record and key buffers keep what they hold. `visit(record)` is called with
  // every record as the engine delivered it, standing on it (GetPosition names its address),
  // and answers false to end the read there. The data buffer has one byte more than the record
  // length, so a longer record shows by its length. Answers the status that ended the read:
  // kStatusEndOfFile once every record was visited, kStatusOk when `visit` ended it,
  // kStatusCallNotMade for a fileIndex outside 0 to 3 or a call that cannot be made.
  template <typename Visit>
  std::int16_t ReadInKeyOrder(int fileIndex, Visit&& visit) {
    const std::size_t recordLength = RecordImage(fileIndex).size();
    if (recordLength == 0 || recordLength >= kMaxDataLength) return kStatusCallNotMade;
    const auto room = static_cast<std::int16_t>(recordLength + 1);
    std::vector<char> data(recordLength + 1);
    ScratchKey key;
    key.fill(' ');
    PositionBlock& block = positionBlocks[static_cast<std::size_t>(fileIndex)];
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

  // What the linked record manager's salvage found in file 0 to 3, opened with
  // btrieve::kOpenSalvage into its position block. None for a file opened otherwise, for any
  // other index, and for an entry point that is not the linked record manager's.
  std::optional<btrieve::SalvageCounts> SalvageCountsOf(int fileIndex) const;

  // What the linked record manager's reads of file 0 to 3 met of damage since it was opened:
  // the pages (a bounded list and their count), how many reads answered status 2 and the
  // last one's reason, and for a file opened with btrieve::kOpenSalvage the pages its salvage
  // skipped. None for a file not open, for any other index, and for an entry point that is not
  // the linked record manager's.
  std::optional<btrieve::DamageFacts> DamageOf(int fileIndex) const;

  // The byte image of the record buffer of file 0 to 3 (its size is the record length); empty
  // for any other index.
  std::span<std::byte> RecordImage(int fileIndex);

  std::array<PositionBlock, 5> positionBlocks{};  // element i belongs to file i; 4 is unused
  PositionBlock stopPositionBlock{};              // only for Stop; never opened
  FixedText<kKeyLength> openKeyBuffer;            // Open's path, Stop's key, the reports' key text
  std::array<FixedText<kKeyLength>, kFileCount> fileKeyBuffers;  // the reads' key buffers
  std::int16_t keyNumber = 0;
  std::int16_t lastStatus = 0;  // status of the last Open, Stat or Stop

  VehicleBuffer VehicleRecord;
  MaintenanceBuffer MaintenanceRecord;
  PartBuffer PartRecord;
  ImageBuffer ImageRecord;

 private:
  // Data lengths travel as 16-bit signed numbers.
  static constexpr std::size_t kMaxDataLength = 0x7FFF;

  std::int16_t CallEngine(std::int16_t operation, PositionBlock& positionBlock,
                          std::span<std::byte> data, char* keyImage, std::int16_t keyLength);
  // A call that hands the engine `dataLength` bytes of room and keeps the length it answers,
  // with a key buffer of kKeyLength characters and one byte more that is not the key's.
  using ScratchKey = std::array<char, kKeyLength + 1>;
  std::int16_t CallEngine(std::int16_t operation, PositionBlock& positionBlock, void* data,
                          std::int16_t& dataLength, ScratchKey& key);

  btrieve::BtrCallFn entryPoint_ = nullptr;
};

}  // namespace wl::legacy
