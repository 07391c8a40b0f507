#include "legacy/gateway.h"

#include <limits>

namespace wl::legacy {

Gateway::Gateway(btrieve::BtrCallFn entryPoint) : entryPoint_(entryPoint) {}

std::int16_t Gateway::CallEngine(std::int16_t operation, PositionBlock& positionBlock,
                                 std::span<std::byte> data, char* keyImage,
                                 std::int16_t keyLength) {
  if (entryPoint_ == nullptr) return kStatusCallNotMade;
  if (data.size() > static_cast<std::size_t>(std::numeric_limits<std::int16_t>::max())) {
    return kStatusCallNotMade;
  }
  // The engine may change the data length; nobody reads it back.
  std::int16_t dataLength = static_cast<std::int16_t>(data.size());
  return entryPoint_(operation, positionBlock.data(), data.data(), &dataLength, keyImage, keyLength,
                     keyNumber);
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
