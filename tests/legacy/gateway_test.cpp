#include "legacy/gateway.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fake_engine.h"

namespace wl::legacy {
namespace {

using testing::FakeEngine;

TEST(GatewayTest, ReadPassesTheFilesOwnBlockBufferAndLengths) {
  struct Case {
    int file;
    std::int16_t recordLength;
  };
  for (const Case c : {Case{0, 2069}, Case{1, 395}, Case{2, 158}, Case{3, 102}}) {
    FakeEngine engine;
    Gateway gateway(&FakeEngine::Entry);
    gateway.fileKeyBuffers[c.file].Assign("KEY");

    EXPECT_EQ(gateway.Read(btrieve::kOpGetFirst, c.file), 0);

    ASSERT_EQ(engine.calls.size(), 1u);
    const FakeEngine::Call& call = engine.calls[0];
    EXPECT_EQ(call.operation, btrieve::kOpGetFirst);
    EXPECT_EQ(call.positionBlock, gateway.positionBlocks[c.file].data());
    EXPECT_EQ(call.data, gateway.RecordImage(c.file).data());
    EXPECT_EQ(call.dataLength, c.recordLength);
    EXPECT_EQ(call.key, "KEY" + std::string(125, ' '));
    EXPECT_TRUE(call.keyEndsWithZero);
    EXPECT_EQ(call.keyLength, 128);
    EXPECT_EQ(call.keyNumber, 0);
  }
}

TEST(GatewayTest, AfterAFailedCallTheBuffersHoldWhatTheEngineLeft) {
  FakeEngine engine;
  engine.handler = [](const FakeEngine::Call&, std::byte* block, std::span<std::byte> data,
                      char* key) -> std::int16_t {
    block[0] = std::byte{0xAB};
    std::memcpy(data.data(), "CAR-9", 5);
    std::memcpy(key, "\xE9t\xE9", 3);
    key[128] = 'x';  // past the key length: the gateway must end the image again
    return 9;
  };
  Gateway gateway(&FakeEngine::Entry);

  EXPECT_EQ(gateway.Read(btrieve::kOpGetNext, kMaintenanceFile), 9);

  EXPECT_EQ(gateway.positionBlocks[1][0], 0xAB);
  EXPECT_EQ(gateway.MaintenanceRecord.VehicleKey().substr(0, 5), "CAR-9");
  EXPECT_EQ(gateway.fileKeyBuffers[1].View().substr(0, 3), "\xE9t\xE9");
  EXPECT_EQ(gateway.fileKeyBuffers[1].Image()[128], '\0');
}

TEST(GatewayTest, AShortReadLeavesTheTailOfTheBufferAsItWasLaidOut) {
  FakeEngine engine;
  engine.handler = [](const FakeEngine::Call&, std::byte*, std::span<std::byte> data,
                      char*) -> std::int16_t {
    std::memset(data.data(), 'N', 40);  // a record of 40 bytes into a 102-byte buffer
    return 0;
  };
  Gateway gateway(&FakeEngine::Entry);
  gateway.ImageRecord.SetField(0, "OLD-CAR");
  gateway.ImageRecord.SetField(2, "0000001");
  gateway.ImageRecord.SetField(4, "picture.bmp");

  EXPECT_EQ(gateway.Read(btrieve::kOpGetNext, kImageFile), 0);

  EXPECT_EQ(gateway.ImageRecord.VehicleKey(), std::string(24, 'N'));
  EXPECT_EQ(gateway.ImageRecord.EventNumber(), "NNNNNN1         ");
  EXPECT_EQ(gateway.ImageRecord.Field(4), "picture.bmp" + std::string(29, ' '));
}

TEST(GatewayTest, WithoutAnEntryPointEveryCallAnswersCallNotMadeAndTouchesNothing) {
  Gateway gateway(nullptr);
  gateway.VehicleRecord.SetField(0, "KEEP");
  const VehicleBuffer before = gateway.VehicleRecord;

  for (std::int16_t op : {btrieve::kOpGetFirst, btrieve::kOpGetNext, btrieve::kOpStop}) {
    EXPECT_EQ(gateway.Read(op, kVehicleFile), kStatusCallNotMade);
  }
  EXPECT_EQ(gateway.VehicleRecord, before);
  EXPECT_EQ(gateway.fileKeyBuffers[0].View(), std::string(128, '\0'));
}

TEST(GatewayTest, AFileIndexOutsideTheSetIsNotPassedToTheEngine) {
  FakeEngine engine;
  Gateway gateway(&FakeEngine::Entry);
  for (int index : {-1, 4, 5, 1000}) {
    EXPECT_EQ(gateway.Read(btrieve::kOpGetFirst, index), kStatusCallNotMade) << index;
    EXPECT_TRUE(gateway.RecordImage(index).empty()) << index;
  }
  EXPECT_TRUE(engine.calls.empty());
}

TEST(GatewayTest, TheModuleWideStateStartsZeroed) {
  Gateway gateway(nullptr);
  for (const PositionBlock& block : gateway.positionBlocks) {
    EXPECT_EQ(block, PositionBlock{});
  }
  EXPECT_EQ(gateway.openKeyBuffer.View(), std::string(128, '\0'));
  EXPECT_EQ(gateway.keyNumber, 0);
  EXPECT_EQ(gateway.lastStatus, 0);
  EXPECT_EQ(gateway.VehicleRecord.Field(72), std::string(255, '\0'));
}

}  // namespace
}  // namespace wl::legacy
