#include "legacy/gateway.h"

namespace wl::legacy {

Gateway::Gateway(btrieve::BtrCallFn entryPoint) : entryPoint_(entryPoint) {}

std::int16_t Gateway::CallEngine(std::int16_t operation, PositionBlock& positionBlock,
                                 std::span<std::byte> data, char* keyImage,
                                 std::int16_t keyLength) {
  if (entryPoint_ == nullptr) return kStatusCallNotMade;
  if (data.size() > kMaxDataLength) return kStatusCallNotMade;
  // The engine may change the data length; nobody reads it back.
  std::int16_t dataLength = static_cast<std::int16_t>(data.size());
  return entryPoint_(operation, positionBlock.data(), data.data(), &dataLength, keyImage, keyLength,
                     keyNumber);
}

std::int16_t Gateway::CallEngine(std::int16_t operation, PositionBlock& positionBlock, void* data,
                                 std::int16_t& dataLength, ScratchKey& key) {
  if (entryPoint_ == nullptr) return kStatusCallNotMade;
  return entryPoint_(operation, positionBlock.data(), data, &dataLength, key.data(),
                     static_cast<std::int16_t>(kKeyLength), keyNumber);
}

std::optional<std::uint32_t> Gateway::GetPosition(int fileIndex) {
  if (fileIndex < 0 || fileIndex >= kFileCount) return std::nullopt;
  std::array<std::uint8_t, 4> bytes{};
  ScratchKey key;
  key.fill(' ');
  std::int16_t length = bytes.size();
  if (CallEngine(kOpGetPosition, positionBlocks[static_cast<std::size_t>(fileIndex)], bytes.data(),
                 length, key) != kStatusOk ||
      length != static_cast<std::int16_t>(bytes.size())) {
    return std::nullopt;
  }
  return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
         std::uint32_t{bytes[3]} << 24;
}

std::span<std::byte> Gateway::RecordImage(int fileIndex) {
  switch (fileIndex) {
    case kVehicleFile:
      return std::as_writable_bytes(std::span(VehicleRecord.Image()));
    case kMaintenanceFile:
      return std::as_writable_bytes(std::span(MaintenanceRecord.Image()));
    case kPartFile:
      return std::as_writable_bytes(std::span(PartRecord.Image()));
    case kImageFile:
      return std::as_writable_bytes(std::span(ImageRecord.Image()));
    default:
      return {};
  }
}

std::int16_t Gateway::Read(std::int16_t operation, int fileIndex) {
  if (fileIndex < 0 || fileIndex >= kFileCount) return kStatusCallNotMade;
  return Call(operation, positionBlocks[fileIndex], RecordImage(fileIndex),
              fileKeyBuffers[fileIndex]);
}

}  // namespace wl::legacy
