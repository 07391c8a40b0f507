/*
 * Implements the gateway's calls into the record manager. Every call goes through one of two
 * CallEngine overloads. Each answers kStatusCallNotMade when no entry point is bound, and
 * otherwise drops any walk kept for the position block in use before the engine is called. Open,
 * Stop and Read pass the gateway's own buffers through Call. GetPosition and WalkWhole use scratch
 * data and key buffers, so the named buffers keep what they hold. WalkWhole may store the records
 * it read for TakeKeptWalk to hand over once.
 */
#include "legacy/gateway.h"

#include <cstring>
#include <new>
#include <utility>

#include "util/bytes.h"

namespace wl::legacy {

// The spans point into the four record buffer members, which are built before recordImages_.
// Because copying is deleted, they stay tied to this object.
Gateway::Gateway(EntryPoint entryPoint)
    : recordImages_{std::as_writable_bytes(std::span(vehicleRecord_.Image())),
                    std::as_writable_bytes(std::span(maintenanceRecord_.Image())),
                    std::as_writable_bytes(std::span(partRecord_.Image())),
                    std::as_writable_bytes(std::span(imageRecord_.Image()))},
      entryPoint_(entryPoint) {}

std::int16_t Gateway::CallEngine(std::int16_t operation, PositionBlock& positionBlock,
                                 std::span<std::byte> data, char* keyImage,
                                 std::int16_t keyLength) {
  if (entryPoint_ == nullptr) return kStatusCallNotMade;
  // A longer buffer's size would not fit the 16-bit data length.
  if (data.size() > kMaxDataLength) return kStatusCallNotMade;
  // The call may move this file's position, so a walk kept before it no longer shows what a walk
  // now would read.
  ForgetKeptWalk(positionBlock);
  // The engine may change the data length; nobody reads it back.
  std::int16_t dataLength = static_cast<std::int16_t>(data.size());
  return entryPoint_(operation, positionBlock.data(), data.data(), &dataLength, keyImage, keyLength,
                     keyNumber_);
}

std::int16_t Gateway::CallEngine(std::int16_t operation, PositionBlock& positionBlock, void* data,
                                 std::int16_t& dataLength, ScratchKey& key) {
  if (entryPoint_ == nullptr) return kStatusCallNotMade;
  ForgetKeptWalk(positionBlock);
  return entryPoint_(operation, positionBlock.data(), data, &dataLength, key.data(),
                     static_cast<std::int16_t>(kKeyLength), keyNumber_);
}

std::int16_t Gateway::Open(util::Table file, std::string_view path, std::int16_t mode) {
  if (!IsFile(file)) return kStatusCallNotMade;
  keyNumber_ = mode;
  openKeyBuffer_.Assign(path);
  lastStatus_ =
      Call(kOpOpen, positionBlocks_[util::TableIndex(file)], RecordImage(file), openKeyBuffer_);
  // Every other call reads key 0.
  keyNumber_ = 0;
  return lastStatus_;
}

std::int16_t Gateway::Stop() {
  // Stop uses its own position block, which ForgetKeptWalk does not match, so every kept walk is
  // cleared here.
  kept_ = {};
  lastStatus_ = Call(kOpStop, stopPositionBlock_, RecordImage(kVehicleFile), openKeyBuffer_);
  return lastStatus_;
}

std::optional<std::uint32_t> Gateway::GetPosition(util::Table file) {
  if (!IsFile(file)) return std::nullopt;
  std::array<std::uint8_t, 4> bytes{};
  ScratchKey key;
  key.fill(' ');
  // The engine answers the length it wrote, so an address that is not 4 bytes gives none.
  std::int16_t length = bytes.size();
  if (CallEngine(kOpGetPosition, positionBlocks_[util::TableIndex(file)], bytes.data(), length,
                 key) != kStatusOk ||
      length != static_cast<std::int16_t>(bytes.size())) {
    return std::nullopt;
  }
  return util::ReadU32(bytes.data());
}

std::int16_t Gateway::Read(std::int16_t operation, util::Table file) {
  if (!IsFile(file)) return kStatusCallNotMade;
  const std::size_t index = util::TableIndex(file);
  return Call(operation, positionBlocks_[index], recordImages_[index], fileKeyBuffers_[index]);
}

Gateway::WalkEnd Gateway::WalkWhole(util::Table file) {
  WalkEnd end;
  if (!IsFile(file)) return end;
  const std::size_t index = util::TableIndex(file);
  const std::size_t recordLength = RecordImage(file).size();
  std::vector<char> data(recordLength);
  ScratchKey key;
  key.fill(' ');
  PositionBlock& block = positionBlocks_[index];
  // Kept only where ReadInKeyOrder could have read the same: a record length it can carry.
  std::optional<KeyOrderRecords> records;
  // This matches the range ReadInKeyOrder accepts, 1 to 0x7FFE bytes, so a kept walk never holds
  // what that read could not deliver.
  if (keepWalks_[index] && recordLength > 0 && recordLength < kMaxDataLength)
    records.emplace(recordLength);
  const auto read = [&](std::int16_t operation) {
    end.operation = operation;
    // This ends the loop at once, with end.operation naming Get First.
    if (recordLength > kMaxDataLength) return kStatusCallNotMade;
    std::int16_t length = static_cast<std::int16_t>(recordLength);
    const std::int16_t status = CallEngine(operation, block, data.data(), length, key);
    // A record of another length, or a full store, stops the keeping, but the walk still counts
    // records to the end.
    if (status == kStatusOk && records &&
        (static_cast<std::size_t>(length) != recordLength || !records->HasRoom())) {
      records.reset();
    }
    return status;
  };
  std::int16_t status = read(kOpGetFirst);
  while (status == kStatusOk) {
    ++end.reached;
    if (records) {
      // GetPosition clears kept_ for this block, not the local records being gathered.
      if (const std::optional<std::uint32_t> address = GetPosition(file)) {
        try {
          std::memcpy(records->Append(*address), data.data(), recordLength);
        } catch (const std::bad_alloc&) {
          // Keeping only spares the conversion a second reading: without memory, it reads.
          records.reset();
        }
      } else {
        records.reset();
      }
    }
    status = read(kOpGetNext);
  }
  end.status = status;
  // Only a walk that met end of file read the whole file, so only such a walk is kept.
  if (records && status == kStatusEndOfFile) kept_[index] = std::move(records);
  return end;
}

std::optional<KeyOrderRecords> Gateway::TakeKeptWalk(util::Table file) {
  if (!IsFile(file)) return std::nullopt;
  // Leaves none behind, so a kept walk is taken at most once.
  return std::exchange(kept_[util::TableIndex(file)], std::nullopt);
}

}  // namespace wl::legacy
