#include "legacy/gateway.h"

#include "util/bytes.h"

namespace wl::legacy {

Gateway::Gateway(EntryPoint entryPoint) : entryPoint_(entryPoint) {}

std::int16_t Gateway::CallEngine(std::int16_t operation, PositionBlock& positionBlock,
                                 std::span<std::byte> data, char* keyImage,
                                 std::int16_t keyLength) {
  if (entryPoint_ == nullptr) return kStatusCallNotMade;
  if (data.size() > kMaxDataLength) return kStatusCallNotMade;
  // The engine may change the data length; nobody reads it back.
  std::int16_t dataLength = static_cast<std::int16_t>(data.size());
  return entryPoint_(operation, positionBlock.data(), data.data(), &dataLength, keyImage, keyLength,
                     keyNumber_);
}

std::int16_t Gateway::CallEngine(std::int16_t operation, PositionBlock& positionBlock, void* data,
                                 std::int16_t& dataLength, ScratchKey& key) {
  if (entryPoint_ == nullptr) return kStatusCallNotMade;
  return entryPoint_(operation, positionBlock.data(), data, &dataLength, key.data(),
                     static_cast<std::int16_t>(kKeyLength), keyNumber_);
}

std::int16_t Gateway::Open(int fileIndex, std::string_view path, std::int16_t mode) {
  if (fileIndex < 0 || fileIndex >= kFileCount) return kStatusCallNotMade;
  keyNumber_ = mode;
  openKeyBuffer_.Assign(path);
  lastStatus_ = Call(kOpOpen, positionBlocks_[static_cast<std::size_t>(fileIndex)],
                     RecordImage(fileIndex), openKeyBuffer_);
  // Every other call reads key 0.
  keyNumber_ = 0;
  return lastStatus_;
}

std::int16_t Gateway::Stop() {
  lastStatus_ = Call(kOpStop, stopPositionBlock_, RecordImage(kVehicleFile), openKeyBuffer_);
  return lastStatus_;
}

std::optional<std::uint32_t> Gateway::GetPosition(int fileIndex) {
  if (fileIndex < 0 || fileIndex >= kFileCount) return std::nullopt;
  std::array<std::uint8_t, 4> bytes{};
  ScratchKey key;
  key.fill(' ');
  std::int16_t length = bytes.size();
  if (CallEngine(kOpGetPosition, positionBlocks_[static_cast<std::size_t>(fileIndex)], bytes.data(),
                 length, key) != kStatusOk ||
      length != static_cast<std::int16_t>(bytes.size())) {
    return std::nullopt;
  }
  return util::ReadU32(bytes.data());
}

std::span<std::byte> Gateway::RecordImage(int fileIndex) {
  switch (fileIndex) {
    case kVehicleFile:
      return std::as_writable_bytes(std::span(vehicleRecord_.Image()));
    case kMaintenanceFile:
      return std::as_writable_bytes(std::span(maintenanceRecord_.Image()));
    case kPartFile:
      return std::as_writable_bytes(std::span(partRecord_.Image()));
    case kImageFile:
      return std::as_writable_bytes(std::span(imageRecord_.Image()));
    default:
      return {};
  }
}

std::int16_t Gateway::Read(std::int16_t operation, int fileIndex) {
  if (fileIndex < 0 || fileIndex >= kFileCount) return kStatusCallNotMade;
  const auto index = static_cast<std::size_t>(fileIndex);
  return Call(operation, positionBlocks_[index], RecordImage(fileIndex), fileKeyBuffers_[index]);
}

}  // namespace wl::legacy
