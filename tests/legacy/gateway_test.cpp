/*
 * Checks Gateway against FakeEngine, which records each call's arguments and answers as the test's
 * handler and lengthAnswer say. Each case makes its FakeEngine before the Gateway bound to
 * FakeEngine::Entry, because Entry goes through the one current fake. Loops make a fresh pair per
 * case, and the fake's destructor clears current at the end of each scope. The tests compare the
 * recorded calls with the gateway's position blocks, record images and key buffers. They cover
 * single reads, whole-file walks, kept walks, Get Position, Open and Stat, and calls refused for a
 * missing entry point or a file index outside the four.
 */
#include "legacy/gateway.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "fake_engine.h"
#include "util/bytes.h"

namespace wl::legacy {
namespace {

using testing::FakeEngine;
using util::Table;

// What a number cast to a file may be besides the four files.
constexpr Table kNotFiles[] = {static_cast<Table>(4), static_cast<Table>(5),
                               static_cast<Table>(255)};

TEST(GatewayTest, ReadPassesTheFilesOwnBlockBufferAndLengths) {
  struct Case {
    Table file;
    std::int16_t recordLength;
  };
  for (const Case c : {Case{kVehicleFile, 2069}, Case{kMaintenanceFile, 395}, Case{kPartFile, 158},
                       Case{kImageFile, 102}}) {
    FakeEngine engine;
    // Bound after the engine exists, since Entry reads the current fake.
    Gateway gateway(&FakeEngine::Entry);
    gateway.SetFileKey(c.file, "KEY");

    EXPECT_EQ(gateway.Read(kOpGetFirst, c.file), 0);

    ASSERT_EQ(engine.calls.size(), 1u);
    const FakeEngine::Call& call = engine.calls[0];
    EXPECT_EQ(call.operation, kOpGetFirst);
    // Each file has its own position block, picked by its table index.
    EXPECT_EQ(call.positionBlock, gateway.positionBlocks()[util::TableIndex(c.file)].data());
    EXPECT_EQ(call.data, gateway.RecordImage(c.file).data());
    // The data length is the file's record length: 2069, 395, 158 or 102.
    EXPECT_EQ(call.dataLength, c.recordLength);
    // "KEY" plus 125 spaces fills the 128-byte key length.
    EXPECT_EQ(call.key, "KEY" + std::string(125, ' '));
    // keyEndsWithZero reads the byte at index 128, just past the key, so the gateway's key buffer
    // holds that ending zero too.
    EXPECT_TRUE(call.keyEndsWithZero);
    EXPECT_EQ(call.keyLength, 128);
    EXPECT_EQ(call.keyNumber, 0);
  }
}

TEST(GatewayTest, AfterAFailedCallTheBuffersHoldWhatTheEngineLeft) {
  FakeEngine engine;
  engine.handler = [](const FakeEngine::Call&, std::byte* block, std::span<std::byte> data,
                      char* key) -> std::int16_t {
    // The engine writes into all three buffers before failing, to show the gateway neither resets
    // nor restores them after the call.
    block[0] = std::byte{0xAB};
    std::memcpy(data.data(), "CAR-9", 5);
    std::memcpy(key, "\xE9t\xE9", 3);
    key[128] = 'x';  // past the key length: the gateway must end the image again
    return kStatusEndOfFile;
  };
  Gateway gateway(&FakeEngine::Entry);

  EXPECT_EQ(gateway.Read(kOpGetNext, kMaintenanceFile), kStatusEndOfFile);

  // Index 1 is the maintenance file's position block and key buffer.
  EXPECT_EQ(gateway.positionBlocks()[1][0], 0xAB);
  EXPECT_EQ(gateway.MaintenanceRecord().VehicleKey().substr(0, 5), "CAR-9");
  EXPECT_EQ(gateway.fileKeyBuffers()[1].View().substr(0, 3), "\xE9t\xE9");
  // The zero after the key is back even though the engine overwrote it.
  EXPECT_EQ(gateway.fileKeyBuffers()[1].Image()[128], '\0');
}

TEST(GatewayTest, AShortReadLeavesTheTailOfTheBufferAsItWasLaidOut) {
  FakeEngine engine;
  engine.handler = [](const FakeEngine::Call&, std::byte*, std::span<std::byte> data,
                      char*) -> std::int16_t {
    std::memset(data.data(), 'N', 40);  // a record of 40 bytes into a 102-byte buffer
    return 0;
  };
  Gateway gateway(&FakeEngine::Entry);
  gateway.ImageRecord().SetField(0, "OLD-CAR");
  gateway.ImageRecord().SetField(2, "0000001");
  gateway.ImageRecord().SetField(4, "picture.bmp");

  EXPECT_EQ(gateway.Read(kOpGetNext, kImageFile), 0);

  // The first 24 bytes are the vehicle key, all overwritten.
  EXPECT_EQ(gateway.ImageRecord().VehicleKey(), std::string(24, 'N'));
  // Field 2 starts six bytes before byte 40, so six 'N's replace "000000" while "1" and its
  // padding stay.
  EXPECT_EQ(gateway.ImageRecord().EventNumber(), "NNNNNN1         ");
  // Field 4 lies wholly past byte 40 and keeps its padded 40-byte text.
  EXPECT_EQ(gateway.ImageRecord().Field(4), "picture.bmp" + std::string(29, ' '));
}

TEST(GatewayTest, WithoutAnEntryPointEveryCallAnswersCallNotMadeAndTouchesNothing) {
  Gateway gateway(nullptr);
  gateway.VehicleRecord().SetField(0, "KEEP");
  const VehicleBuffer before = gateway.VehicleRecord();

  for (std::int16_t op : {kOpGetFirst, kOpGetNext, kOpStop}) {
    EXPECT_EQ(gateway.Read(op, kVehicleFile), kStatusCallNotMade);
  }
  EXPECT_EQ(gateway.VehicleRecord(), before);
  // The key buffer stays 128 zero bytes: no key was laid out.
  EXPECT_EQ(gateway.fileKeyBuffers()[0].View(), std::string(128, '\0'));
}

TEST(GatewayTest, AFileIndexOutsideTheSetIsNotPassedToTheEngine) {
  FakeEngine engine;
  Gateway gateway(&FakeEngine::Entry);
  for (const Table outside : kNotFiles) {
    EXPECT_EQ(gateway.Read(kOpGetFirst, outside), kStatusCallNotMade);
    // An outside file has no record image at all.
    EXPECT_TRUE(gateway.RecordImage(outside).empty());
  }
  EXPECT_TRUE(engine.calls.empty());
}

// Serves the part file as three records of the given lengths, then its end; the engine writes
// its key into the key buffer as it reads.
struct ThreeParts {
  std::array<std::int16_t, 3> lengths{158, 158, 158};
  FakeEngine engine;
  int served = 0;

  ThreeParts() {
    engine.handler = [this](const FakeEngine::Call&, std::byte*, std::span<std::byte> data,
                            char* key) -> std::int16_t {
      // After three records every further read answers end of file.
      if (served == 3) return kStatusEndOfFile;
      // Each record is one letter, 'A' then 'B' then 'C', over the whole data span offered.
      std::memset(data.data(), 'A' + served, data.size());
      std::memset(key, 'k', 24);
      ++served;
      return kStatusOk;
    };
    // Entry calls lengthAnswer before the handler, so served still indexes the record about to be
    // served; past the third the length is 0.
    engine.lengthAnswer = [this](const FakeEngine::Call&) {
      return served < 3 ? lengths[static_cast<std::size_t>(served)] : std::int16_t{0};
    };
  }
};

TEST(GatewayTest, ReadInKeyOrderVisitsEveryRecordWithItsLengthAndLeavesTheBuffersAlone) {
  ThreeParts parts;
  // One record shorter and one longer than the 158-byte layout.
  parts.lengths = {158, 100, 159};
  Gateway gateway(&FakeEngine::Entry);
  gateway.PartRecord().SetField(0, "KEEP");
  gateway.SetFileKey(kPartFile, "KEY");
  const PartBuffer record = gateway.PartRecord();
  const auto keys = gateway.fileKeyBuffers();

  std::vector<std::string> seen;
  const std::int16_t status = gateway.ReadInKeyOrder(kPartFile, [&](std::span<const char> r) {
    seen.emplace_back(r.data(), r.size());
    return true;
  });

  EXPECT_EQ(status, kStatusEndOfFile);
  // Each visit sees exactly the length the engine returned, including the 159-byte record that
  // overruns the layout.
  EXPECT_EQ(seen, (std::vector<std::string>{std::string(158, 'A'), std::string(100, 'B'),
                                            std::string(159, 'C')}));
  // Three records and the read that found the end.
  ASSERT_EQ(parts.engine.calls.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    const FakeEngine::Call& call = parts.engine.calls[i];
    EXPECT_EQ(call.operation, i == 0 ? kOpGetFirst : kOpGetNext) << i;
    EXPECT_EQ(call.positionBlock, gateway.positionBlocks()[util::TableIndex(kPartFile)].data());
    // Walks read into a buffer of their own, which is why the record image is unchanged
    // afterwards.
    EXPECT_NE(call.data, gateway.RecordImage(kPartFile).data());
    EXPECT_EQ(call.dataLength, PartLayout::kLength + 1);  // room to show a longer record
    EXPECT_EQ(call.keyLength, 128);
  }
  // The first read's key is 128 spaces, not the "KEY" set on the file, so the walk uses its own
  // key buffer as well.
  EXPECT_EQ(parts.engine.calls[0].key, std::string(128, ' '));
  EXPECT_EQ(gateway.PartRecord(), record);
  EXPECT_EQ(gateway.fileKeyBuffers(), keys);
}

TEST(GatewayTest, ReadInKeyOrderEndsWhereTheVisitSaysSo) {
  ThreeParts parts;
  Gateway gateway(&FakeEngine::Entry);
  int visits = 0;
  // ++visits < 2 holds on the first visit and fails on the second, so the walk stops after two
  // reads and returns the last read's status.
  EXPECT_EQ(gateway.ReadInKeyOrder(kPartFile, [&](std::span<const char>) { return ++visits < 2; }),
            kStatusOk);
  EXPECT_EQ(visits, 2);
  EXPECT_EQ(parts.engine.calls.size(), 2u);
}

// Serves the part file for whole walks: records of the given lengths ('A', 'B', ...), then
// `end`; Get Position names 1000 plus the record last served.
struct PartWalks {
  std::vector<std::int16_t> lengths;
  std::int16_t end = kStatusEndOfFile;
  FakeEngine engine;
  int served = 0;

  PartWalks(std::vector<std::int16_t> recordLengths, std::int16_t endStatus)
      : lengths(std::move(recordLengths)), end(endStatus) {
    engine.handler = [this](const FakeEngine::Call& call, std::byte*, std::span<std::byte> data,
                            char*) -> std::int16_t {
      // Get Position writes the address as four bytes, 1000 plus served minus one: 1000 after the
      // first record.
      if (call.operation == kOpGetPosition) {
        util::WriteU32(reinterpret_cast<std::uint8_t*>(data.data()),
                       static_cast<std::uint32_t>(1000 + served - 1));
        return kStatusOk;
      }
      // Get First restarts the count, so a second walk of the same fake serves the records again.
      if (call.operation == kOpGetFirst) served = 0;
      if (call.operation != kOpGetFirst && call.operation != kOpGetNext) return kStatusOk;
      // After the last record the case's chosen end status is returned.
      if (served == static_cast<int>(lengths.size())) return end;
      std::memset(data.data(), 'A' + served, data.size());
      ++served;
      return kStatusOk;
    };
    engine.lengthAnswer = [this](const FakeEngine::Call& call) -> std::int16_t {
      if (call.operation == kOpGetPosition) return 4;
      // On Get First the handler has not yet reset served, so the next record index is taken as 0
      // explicitly.
      const auto next = static_cast<std::size_t>(call.operation == kOpGetFirst ? 0 : served);
      return next < lengths.size() ? lengths[next] : std::int16_t{0};
    };
  }
};

TEST(GatewayTest, AWholeWalkIsKeptWhenAskedForAndEveryRecordCameWholeToTheEnd) {
  constexpr std::int16_t kWhole = PartLayout::kLength;
  const struct {
    const char* what;
    bool asked;
    std::vector<std::int16_t> lengths;
    std::int16_t end;
    bool kept;
  } cases[] = {
      {"asked, whole, to the end", true, {kWhole, kWhole, kWhole}, kStatusEndOfFile, true},
      {"an empty file", true, {}, kStatusEndOfFile, true},
      {"not asked", false, {kWhole, kWhole, kWhole}, kStatusEndOfFile, false},
      {"a damaged file", true, {kWhole, kWhole}, kStatusIoError, false},
      {"a short record", true, {kWhole, 100, kWhole}, kStatusEndOfFile, false},
  };
  // A walk is kept only when asked for, every record came at full length and the walk ended in end
  // of file; an empty file qualifies.
  for (const auto& c : cases) {
    PartWalks parts(c.lengths, c.end);
    Gateway gateway(&FakeEngine::Entry);
    gateway.KeepWalksOf(kPartFile, c.asked);
    const PartBuffer record = gateway.PartRecord();

    const Gateway::WalkEnd end = gateway.WalkWhole(kPartFile);

    // The walk itself is the Test's, whatever is kept.
    EXPECT_EQ(end.reached, static_cast<std::int64_t>(c.lengths.size())) << c.what;
    // The walk ends on Get First when the file is empty and on Get Next otherwise.
    EXPECT_EQ(end.operation, c.lengths.empty() ? kOpGetFirst : kOpGetNext) << c.what;
    EXPECT_EQ(end.status, c.end) << c.what;
    EXPECT_EQ(gateway.PartRecord(), record) << c.what;
    int reads = 0;
    for (const FakeEngine::Call& call : parts.engine.calls) {
      if (call.operation == kOpGetPosition) continue;
      ++reads;
      // Unlike ReadInKeyOrder, each walk read offers exactly the record length.
      EXPECT_EQ(call.dataLength, kWhole) << c.what;
      EXPECT_EQ(call.positionBlock, gateway.positionBlocks()[util::TableIndex(kPartFile)].data());
    }
    // One read per record plus the one that ended the walk.
    EXPECT_EQ(reads, static_cast<int>(c.lengths.size()) + 1) << c.what;
    if (!c.asked) {
      // When not asked, no Get Position call is made: calls equal reads.
      EXPECT_EQ(parts.engine.calls.size(), c.lengths.size() + 1) << c.what;
    }

    const std::optional<KeyOrderRecords> kept = gateway.TakeKeptWalk(kPartFile);
    ASSERT_EQ(kept.has_value(), c.kept) << c.what;
    if (!kept) continue;
    ASSERT_EQ(kept->Size(), c.lengths.size()) << c.what;
    for (std::size_t i = 0; i < kept->Size(); ++i) {
      EXPECT_EQ(std::string(kept->Record(i).data(), kept->Record(i).size()),
                std::string(kWhole, static_cast<char>('A' + i)));
      // Each kept address is what Get Position answered after that record: 1000 plus its index.
      EXPECT_EQ(kept->AddressAt(i), 1000 + i);
    }
    // Taken once.
    EXPECT_FALSE(gateway.TakeKeptWalk(kPartFile).has_value()) << c.what;
  }
}

TEST(GatewayTest, AKeptWalkIsForgottenOnceItsFileIsAskedAnythingElse) {
  // Each of these touches the part file after a kept walk; the last makes a new walk that is kept
  // in place of the first, so only it leaves something to take.
  const std::function<void(Gateway&)> after[] = {
      [](Gateway& g) { g.Read(kOpGetGreaterOrEqual, kPartFile); },
      [](Gateway& g) { g.GetPosition(kPartFile); },
      [](Gateway& g) { g.Open(kPartFile, "WL03.TBL", kOpenNormal); },
      [](Gateway& g) { g.Stop(); },
      [](Gateway& g) { g.WalkWhole(kPartFile); },  // kept anew: the first is gone
  };
  for (std::size_t i = 0; i < std::size(after); ++i) {
    PartWalks parts({PartLayout::kLength}, kStatusEndOfFile);
    Gateway gateway(&FakeEngine::Entry);
    gateway.KeepWalksOf(kPartFile, true);
    gateway.WalkWhole(kPartFile);
    // Calls on the other files leave it.
    gateway.Read(kOpGetFirst, kVehicleFile);
    gateway.GetPosition(kImageFile);
    after[i](gateway);
    const std::optional<KeyOrderRecords> kept = gateway.TakeKeptWalk(kPartFile);
    EXPECT_EQ(kept.has_value(), i + 1 == std::size(after)) << i;
  }
}

TEST(GatewayTest, GetPositionNamesTheAddressOnlyWhenTheEngineGivesFourBytes) {
  struct Case {
    std::int16_t status;
    std::int16_t length;
    std::optional<std::uint32_t> address;
  };
  // Bytes 01 02 03 04 give 0x04030201, so the address is read least significant byte first; a
  // 3-byte answer or a failed status gives none.
  for (const Case c : {Case{kStatusOk, 4, 0x04030201u}, Case{kStatusOk, 3, std::nullopt},
                       Case{kStatusIoError, 4, std::nullopt}}) {
    FakeEngine engine;
    engine.handler = [&](const FakeEngine::Call&, std::byte*, std::span<std::byte> data,
                         char*) -> std::int16_t {
      for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = std::byte(i + 1);
      return c.status;
    };
    engine.lengthAnswer = [&](const FakeEngine::Call&) { return c.length; };
    Gateway gateway(&FakeEngine::Entry);

    EXPECT_EQ(gateway.GetPosition(kImageFile), c.address);

    ASSERT_EQ(engine.calls.size(), 1u);
    EXPECT_EQ(engine.calls[0].operation, kOpGetPosition);
    EXPECT_EQ(engine.calls[0].positionBlock,
              gateway.positionBlocks()[util::TableIndex(kImageFile)].data());
    EXPECT_EQ(engine.calls[0].dataLength, 4);
  }
}

TEST(GatewayTest, WholeFileReadAndGetPositionAreNotMadeOutsideTheSetOrWithoutAnEngine) {
  FakeEngine engine;
  Gateway gateway(&FakeEngine::Entry);
  // A gateway with no entry point refuses these calls even for a file of the set.
  Gateway unbound(nullptr);
  auto visit = [](std::span<const char>) { return true; };
  for (const Table outside : kNotFiles) {
    EXPECT_EQ(gateway.ReadInKeyOrder(outside, visit), kStatusCallNotMade);
    EXPECT_EQ(gateway.GetPosition(outside), std::nullopt);
  }
  EXPECT_TRUE(engine.calls.empty());
  EXPECT_EQ(unbound.ReadInKeyOrder(kVehicleFile, visit), kStatusCallNotMade);
  EXPECT_EQ(unbound.GetPosition(kVehicleFile), std::nullopt);
}

TEST(GatewayTest, AnOpenModeIsTheKeyNumberOfThatOpenAloneAndItsStatusIsKept) {
  FakeEngine engine;
  engine.handler = [](const FakeEngine::Call& call, std::byte*, std::span<std::byte>,
                      char*) -> std::int16_t { return call.operation == kOpOpen ? 12 : 0; };
  Gateway gateway(&FakeEngine::Entry);

  // Open returns the engine's status and passes the open mode as the key number.
  EXPECT_EQ(gateway.Open(kPartFile, "/old/WL03.TBL ", kOpenSalvage), 12);
  EXPECT_EQ(gateway.lastStatus(), 12);
  // The mode applies to that open only; the key number is back to 0 afterwards.
  EXPECT_EQ(gateway.keyNumber(), 0);
  EXPECT_EQ(gateway.Read(kOpGetFirst, kPartFile), 0);
  EXPECT_EQ(gateway.lastStatus(), 12);  // reads keep their status in words of their own

  ASSERT_EQ(engine.calls.size(), 2u);
  const FakeEngine::Call& open = engine.calls[0];
  EXPECT_EQ(open.positionBlock, gateway.positionBlocks()[util::TableIndex(kPartFile)].data());
  EXPECT_EQ(open.data, gateway.RecordImage(kPartFile).data());
  // The path goes in the key buffer padded with spaces to 128 bytes: 13 characters plus 115
  // spaces.
  EXPECT_EQ(open.key, "/old/WL03.TBL" + std::string(115, ' '));
  EXPECT_EQ(open.keyNumber, kOpenSalvage);
  EXPECT_EQ(engine.calls[1].keyNumber, 0);
  EXPECT_EQ(gateway.openKeyBuffer().View(), open.key);
}

TEST(GatewayTest, CallsOutsideTheFourFilesAreNotMade) {
  FakeEngine engine;
  Gateway gateway(&FakeEngine::Entry);
  std::vector<std::byte> data(10);
  FixedText<kKeyLength> key;
  for (const Table outside : kNotFiles) {
    EXPECT_EQ(gateway.Open(outside, "/old/WL05.TBL", kOpenNormal), kStatusCallNotMade);
    EXPECT_EQ(gateway.ReadInto(kOpGetFirst, outside, data, key), kStatusCallNotMade);
    // SetFileKey on an outside file writes no key buffer, as the checks below show.
    gateway.SetFileKey(outside, "KEY");
  }
  EXPECT_TRUE(engine.calls.empty());
  EXPECT_EQ(gateway.openKeyBuffer().View(), std::string(128, '\0'));
  for (const auto& fileKey : gateway.fileKeyBuffers())
    EXPECT_EQ(fileKey.View(), std::string(128, '\0'));
  // Stat's position blocks run to 4, the unused one.
  EXPECT_EQ(gateway.Stat(4, data, key), 0);
  // Index 5 is refused, and that refusal is kept as the last status.
  EXPECT_EQ(gateway.Stat(5, data, key), kStatusCallNotMade);
  EXPECT_EQ(gateway.lastStatus(), kStatusCallNotMade);
  ASSERT_EQ(engine.calls.size(), 1u);
  // The one engine call is the Stat on index 4, with position block 4.
  EXPECT_EQ(engine.calls[0].positionBlock, gateway.positionBlocks()[4].data());
}

}  // namespace
}  // namespace wl::legacy
