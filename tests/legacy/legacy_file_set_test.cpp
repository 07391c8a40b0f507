/*
 * Checks LegacyFileSet as it opens the four old table files through a Gateway, reads record counts
 * with Stat, walks key zero and stops the record manager, all against FakeEngine, whose logged
 * calls are compared field by field. Each failure must reach the host as exactly one message,
 * through HostFileSetReports and RecordingHost. The fixture builds its members top to bottom, and
 * a test sets engine_.handler to pick the status each call answers. The last test reads the damage
 * and salvage texts built from a FileReach.
 */
#include "legacy/legacy_file_set.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fake_engine.h"
#include "forms/host_presentation.h"
#include "legacy/status_report.h"
#include "platform/host/recording_host.h"
#include "util/text.h"

namespace wl::legacy {
namespace {

using host::RecordingHost;
using testing::FakeEngine;

// Lets a fixed-width key buffer be compared with a short text, ignoring whatever TrimEnd drops
// from the end.
std::string_view TrimmedView(std::string_view text) {
  return util::TrimEnd(text);
}

// Pads with blanks or cuts to exactly width; Padded("/old/WL03.TBL ", 80) gives the 14-character
// path followed by 66 blanks.
std::string Padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// The exact text expected for a failed Open, which is operation 0. A non-negative status gets an
// extra blank, so 12 shows as "DBRC:  12" and -1 as "DBRC: -1". The path is padded to the 80 bytes
// a report shows.
std::string OpenReport(int status, int fileNumber, const std::string& path) {
  return "DBRC: " + std::string(status < 0 ? "" : " ") + std::to_string(status) +
         " during OPCODE:  0 on FILE NO:  " + std::to_string(fileNumber) +
         "\rKEYVAL: " + Padded(path, 80) +
         "\r\rEXPLANATION: " + std::string(StatusExplanation(static_cast<std::int16_t>(status)));
}

class LegacyFileSetTest : public ::testing::Test {
 protected:
  FakeEngine engine_;
  // Bound to FakeEngine::Entry, so every record manager call the gateway makes lands in
  // engine_.calls.
  Gateway gateway_{&FakeEngine::Entry};
  RecordingHost host_;
  // reports_ refers to host_, and files_ refers to gateway_ and reports_, so these must stay
  // declared after what they use.
  forms::HostFileSetReports reports_{host_};
  LegacyFileSet files_{gateway_, reports_};
};

TEST_F(LegacyFileSetTest, OpensTheFourFilesInOrderEachIntoItsOwnBlock) {
  // Blanks and the trailing slash are dropped only from the paths built; the last check shows
  // sourceDir itself is untouched.
  files_.sourceDir = "  /data/Old Files/ ";

  EXPECT_TRUE(files_.OpenLegacyFiles());

  // The record length of each file, in open order; 2069 is also the vehicle record length that
  // Stop passes.
  const std::int16_t lengths[] = {2069, 395, 158, 102};
  ASSERT_EQ(engine_.calls.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    const FakeEngine::Call& call = engine_.calls[i];
    EXPECT_EQ(call.operation, kOpOpen);
    // File i must use position block i and record image i, so that later calls on the same file
    // find it open.
    EXPECT_EQ(call.positionBlock, gateway_.positionBlocks()[i].data());
    EXPECT_EQ(call.data, gateway_.RecordImage(static_cast<util::Table>(i)).data());
    EXPECT_EQ(call.dataLength, lengths[i]);
    // Each key is the directory, "/WL0n.TBL" with one trailing blank, then blanks up to the
    // 128-byte key buffer.
    EXPECT_EQ(call.key, Padded("/data/Old Files/WL0" + std::to_string(i + 1) + ".TBL ", 128));
    EXPECT_TRUE(call.keyEndsWithZero);
    EXPECT_EQ(call.keyLength, 128);
    EXPECT_EQ(call.keyNumber, 0);
  }
  EXPECT_EQ(gateway_.lastStatus(), 0);
  EXPECT_EQ(files_.sourceDir, "  /data/Old Files/ ");  // normalised copies only
  EXPECT_TRUE(host_.calls.empty());
}

TEST_F(LegacyFileSetTest, OnlyThePartFileMissingGivesOneReportAndStops) {
  files_.sourceDir = "/old";
  engine_.handler = [](const FakeEngine::Call& call, std::byte*, std::span<std::byte>,
                       char*) -> std::int16_t {
    // Only the third file's open fails; the file number in a report counts from 1, so it shows
    // FILE NO 3.
    return call.key.starts_with("/old/WL03") ? 12 : 0;
  };

  EXPECT_FALSE(files_.OpenLegacyFiles());

  EXPECT_EQ(engine_.calls.size(), 3u);  // the image file is not tried
  EXPECT_EQ(gateway_.lastStatus(), 12);
  EXPECT_EQ(host_.Messages(), std::vector{RecordingHost::MessageCall(
                                  OpenReport(12, 3, "/old/WL03.TBL "), "Database Information",
                                  host::Icon::kInformation)});
}

TEST_F(LegacyFileSetTest, EveryOpenReportsItsOwnFileNumber) {
  // One round for each file; both logs and the directory are reset so that each round sees only
  // its own calls and messages.
  for (int failing = 1; failing <= 4; ++failing) {
    engine_.calls.clear();
    host_.calls.clear();
    files_.sourceDir = "/d";
    engine_.handler = [&](const FakeEngine::Call&, std::byte*, std::span<std::byte>,
                          char*) -> std::int16_t {
      // The call is already logged when the handler runs, so the failing-th call sees size ==
      // failing. The expected call count proves this: had logging come after, one more open would
      // run.
      return engine_.calls.size() == static_cast<std::size_t>(failing) ? 46 : 0;
    };
    EXPECT_FALSE(files_.OpenLegacyFiles());
    EXPECT_EQ(engine_.calls.size(), static_cast<std::size_t>(failing));
    ASSERT_EQ(host_.Messages().size(), 1u);
    EXPECT_EQ(host_.Messages()[0].text,
              OpenReport(46, failing, "/d/WL0" + std::to_string(failing) + ".TBL "));
  }
}

TEST_F(LegacyFileSetTest, TheOpenPathIsCutToTheKeyBuffer) {
  struct Case {
    std::string dir;
    std::string key;
  };
  // 118 characters plus the 10 of "/WL01.TBL " make exactly 128, so the next cases go one and two
  // characters past the buffer.
  const std::string dir118 = "/" + std::string(117, 'd');
  const std::string dir120 = "/" + std::string(119, 'd');
  const Case cases[] = {
      {"/", Padded("/WL01.TBL ", 128)},      {"   ", Padded("/WL01.TBL ", 128)},
      {dir118, dir118 + "/WL01.TBL "},        // exactly 128, the blank last
      {dir118 + "d", dir118 + "d/WL01.TBL"},  // the blank is lost
      {dir120, dir120 + "/WL01.TB"},          // and the end of the name
  };
  for (const Case& c : cases) {
    engine_.calls.clear();
    files_.sourceDir = c.dir;
    // Status 11 stops the set after its first open, so each case makes exactly one call.
    engine_.handler = [](const FakeEngine::Call&, std::byte*, std::span<std::byte>,
                         char*) -> std::int16_t { return 11; };
    files_.OpenLegacyFiles();
    ASSERT_EQ(engine_.calls.size(), 1u);
    ASSERT_EQ(c.key.size(), 128u);
    EXPECT_EQ(engine_.calls[0].key, c.key) << c.dir;
  }
}

TEST_F(LegacyFileSetTest, RecordCountIsReadFromStatBytesSixToNine) {
  struct Case {
    std::uint8_t bytes[4];
    std::int32_t count;
  };
  for (const Case& c :
       {Case{{0x05, 0x01, 0x00, 0x00}, 261}, Case{{0x00, 0x01, 0x00, 0x00}, 256},
        Case{{0x00, 0x00, 0x00, 0x00}, 0}, Case{{0x40, 0x42, 0x0F, 0x00}, 1000000}}) {
    engine_.calls.clear();
    engine_.handler = [&](const FakeEngine::Call&, std::byte*, std::span<std::byte> data,
                          char*) -> std::int16_t {
      // Filling everything else with 0x77 makes any read outside bytes 6 to 9 change the count.
      std::memset(data.data(), 0x77, data.size());
      std::memcpy(data.data() + 6, c.bytes, 4);
      return 0;
    };
    EXPECT_EQ(files_.GetRecordCount(2), c.count);

    ASSERT_EQ(engine_.calls.size(), 1u);
    const FakeEngine::Call& call = engine_.calls[0];
    EXPECT_EQ(call.operation, kOpStat);
    EXPECT_EQ(call.positionBlock, gateway_.positionBlocks()[2].data());
    // Stat writes into the set's own 48-byte StatBlock, not into a record image, and its key is
    // 255 blanks.
    EXPECT_EQ(call.data, files_.StatBlock.data());
    EXPECT_EQ(call.dataLength, 48);
    EXPECT_EQ(call.key, std::string(255, ' '));
    EXPECT_TRUE(call.keyEndsWithZero);
    EXPECT_EQ(call.keyLength, 255);
    EXPECT_EQ(call.keyNumber, 0);
  }
  EXPECT_TRUE(host_.calls.empty());
}

TEST_F(LegacyFileSetTest, AFailedStatReportsTheIndexAsFileNumberAndCountsZero) {
  // The key text a report shows is the path of the last Open.
  ASSERT_EQ(gateway_.Open(kImageFile, "/old/WL04.TBL ", kOpenNormal), 0);
  engine_.calls.clear();
  engine_.handler = [](const FakeEngine::Call&, std::byte*, std::span<std::byte> data,
                       char*) -> std::int16_t {
    // A count read while ignoring the status would come out nonzero, so the expected 0 shows that
    // the status decides.
    std::memset(data.data(), 0x01, data.size());
    return 3;
  };

  EXPECT_EQ(files_.GetRecordCount(1), 0);

  EXPECT_EQ(gateway_.lastStatus(), 3);
  ASSERT_EQ(host_.Messages().size(), 1u);
  // Stat reports the index as given (1 here), while a failed open reports index plus one; 15 is
  // the Stat opcode.
  EXPECT_EQ(host_.Messages()[0].text,
            "DBRC:  3 during OPCODE:  15 on FILE NO:  1\rKEYVAL: " + Padded("/old/WL04.TBL ", 80) +
                "\r\rEXPLANATION: File Not Open");
}

TEST_F(LegacyFileSetTest, ACountNoFileCanHoldIsReportedAsDamageNeverShownNegative) {
  // With the top byte at 0x80 or above, the 32-bit count is negative when signed, e.g. 0xFFFFFFFF
  // is -1. GetRecordCount then answers 0, sets status 2 and reports it.
  for (std::uint8_t top : {std::uint8_t{0x80}, std::uint8_t{0xFF}}) {
    host_.calls.clear();
    engine_.handler = [top](const FakeEngine::Call&, std::byte*, std::span<std::byte> data,
                            char*) -> std::int16_t {
      std::memset(data.data(), 0xFF, data.size());
      data[9] = std::byte{top};
      return 0;
    };
    EXPECT_EQ(files_.GetRecordCount(1), 0);
    EXPECT_EQ(gateway_.lastStatus(), 2);
    ASSERT_EQ(host_.Messages().size(), 1u);
    EXPECT_TRUE(host_.Messages()[0].text.starts_with("DBRC:  2 during OPCODE:  15 on FILE NO:  1"));
  }
}

TEST_F(LegacyFileSetTest, AWalkOfKeyZeroCountsTheRecordsUpToItsEndingStatus) {
  struct Case {
    int records;  // reads answered 0 before the ending status
    std::int16_t ending;
    std::int32_t count;  // what Stat said
    bool damaged;
    std::int64_t notReached;
  };
  // Whether a file is damaged follows the ending status, not the count: 9 after 1 of 3 is sound,
  // and 6 read of 5 still gives 1 not reached rather than a negative number.
  for (const Case& c : {Case{3, 9, 3, false, 0},    // sound
                        Case{1, 9, 3, false, 0},    // two records with null keys
                        Case{0, 2, 5, true, 5},     // no root: nothing reached
                        Case{4, 2, 5, true, 1},     // cut short near the end
                        Case{6, 2, 5, true, 1}}) {  // more than Stat says, then damage
    engine_.calls.clear();
    int reads = 0;
    engine_.handler = [&](const FakeEngine::Call&, std::byte*, std::span<std::byte>,
                          char*) -> std::int16_t { return reads++ < c.records ? 0 : c.ending; };
    // The conversion's key buffer is set before the walk and checked after it, to show the walk
    // does not touch it.
    gateway_.SetFileKey(kPartFile, "kept");
    const FileReach reach = files_.WalkFile(2, c.count);
    EXPECT_EQ(reach.fileIndex, 2);
    EXPECT_EQ(reach.reached, c.records);
    EXPECT_EQ(reach.endStatus, c.ending);
    // If the first read already fails, the end is met by GetFirst; otherwise by GetNext.
    EXPECT_EQ(reach.endOperation, c.records == 0 ? kOpGetFirst : kOpGetNext);
    EXPECT_EQ(reach.Damaged(), c.damaged);
    EXPECT_EQ(reach.NotReached(), c.notReached);
    ASSERT_EQ(engine_.calls.size(), static_cast<std::size_t>(c.records + 1));
    EXPECT_EQ(engine_.calls[0].operation, kOpGetFirst);
    EXPECT_EQ(engine_.calls[0].positionBlock, gateway_.positionBlocks()[2].data());
    // 158 is the part file's record length, index 2 in the open lengths.
    EXPECT_EQ(engine_.calls[0].dataLength, 158);
    // The conversion's buffers are left alone.
    EXPECT_NE(engine_.calls[0].data, gateway_.RecordImage(kPartFile).data());
    EXPECT_EQ(TrimmedView(gateway_.fileKeyBuffers()[2].View()), "kept");
  }
  EXPECT_TRUE(host_.calls.empty());
}

TEST_F(LegacyFileSetTest, AnIndexWithoutAPositionBlockIsReportedNotPassed) {
  // None of these indexes has a position block, so nothing reaches the engine; the report carries
  // status -1 and the index as file number.
  for (std::int16_t index : {-1, 5, 300}) {
    host_.calls.clear();
    EXPECT_EQ(files_.GetRecordCount(index), 0);
    ASSERT_EQ(host_.Messages().size(), 1u);
    EXPECT_TRUE(host_.Messages()[0].text.starts_with("DBRC: -1 during OPCODE:  15 on FILE NO: "));
  }
  EXPECT_TRUE(engine_.calls.empty());
}

TEST_F(LegacyFileSetTest, StopUsesItsOwnBlockAndShowsNothingWhenItWorks) {
  // The key text a report shows is the path of the last Open.
  ASSERT_EQ(gateway_.Open(kImageFile, "/old/WL04.TBL ", kOpenNormal), 0);
  engine_.calls.clear();
  // Stop uses a position block apart from the four files, the vehicle record image, and the last
  // Open's path as its key.
  files_.StopRecordManager();

  ASSERT_EQ(engine_.calls.size(), 1u);
  const FakeEngine::Call& call = engine_.calls[0];
  EXPECT_EQ(call.operation, kOpStop);
  EXPECT_EQ(call.positionBlock, gateway_.stopPositionBlock().data());
  EXPECT_EQ(call.data, gateway_.VehicleRecord().Image().data());
  EXPECT_EQ(call.dataLength, 2069);
  EXPECT_EQ(call.key, Padded("/old/WL04.TBL ", 128));
  EXPECT_EQ(call.keyLength, 128);
  EXPECT_TRUE(host_.calls.empty());
}

TEST_F(LegacyFileSetTest, AFailedStopShowsUnableToClose) {
  // A failed stop shows a fixed text with a critical icon instead of a DBRC report, while
  // lastStatus still keeps 20.
  engine_.handler = [](const FakeEngine::Call&, std::byte*, std::span<std::byte>,
                       char*) -> std::int16_t { return 20; };
  files_.StopRecordManager();
  EXPECT_EQ(gateway_.lastStatus(), 20);
  EXPECT_EQ(host_.calls,
            std::vector{RecordingHost::MessageCall("Unable to close database.", "Critical Error",
                                                   host::Icon::kCritical)});
}

TEST(LegacyFileSetWithoutEngineTest, EveryStepEndsWithAVisibleFailure) {
  // A gateway without an entry answers -1 to every call, so each of the three steps must still
  // show its own message.
  Gateway gateway(nullptr);
  RecordingHost host;
  forms::HostFileSetReports reports(host);
  LegacyFileSet files(gateway, reports);
  files.sourceDir = "/old";

  EXPECT_FALSE(files.OpenLegacyFiles());
  EXPECT_EQ(files.GetRecordCount(0), 0);
  files.StopRecordManager();

  const auto messages = host.Messages();
  ASSERT_EQ(messages.size(), 3u);
  // The open stops at the first file, so the report names WL01.TBL and file number 1, and Stat
  // names index 0.
  EXPECT_EQ(messages[0].text, OpenReport(-1, 1, "/old/WL01.TBL "));
  EXPECT_TRUE(messages[1].text.starts_with("DBRC: -1 during OPCODE:  15 on FILE NO:  0"));
  EXPECT_EQ(messages[2].text, "Unable to close database.");
}

// What the damage texts promise: before a conversion only how far reading in key order got;
// after one the records it could not read, counted as not reached. None calls them errors.
TEST(DamageTextTest, TheCountsAreTheOnesKnownWhenTheTextIsShown) {
  FileReach damaged;
  damaged.fileIndex = 2;  // the part file
  damaged.recordCount = 100;
  damaged.reached = 40;
  damaged.endOperation = kOpGetNext;
  damaged.endStatus = kStatusIoError;
  // metByTheRun differs only in counted being false.
  FileReach metByTheRun = damaged;
  metByTheRun.counted = false;
  struct Case {
    std::string text;
    std::vector<std::string> pieces;
  };
  // Without a second argument the text tells only how far reading in key order got; with it, the
  // count not reached. fileIndex 2 names WL03.TBL.
  const Case cases[] = {
      {DamageMessage(damaged),
       {"FILE: WL03.TBL", "RECORDS:  100  READ IN KEY ORDER:  40", "stopped after 40 of its 100"}},
      {DamageMessage(damaged, 7),
       {"RECORDS:  100  NOT REACHED:  7", "7 of its records could not be read"}},
      {DamageMessage(damaged, 0), {"NOT REACHED:  0", "every record it claims was read"}},
      {DamageMessage(metByTheRun, 3), {"\rNOT REACHED:  3\r", "3 of its records"}},
      {SalvageQuestion(damaged), {"reached 40 of its 100 records", "counted as not reached"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    for (const std::string& piece : c.pieces)
      EXPECT_NE(c.text.find(piece), std::string::npos) << piece;
    // No text may call the unread records "as errors".
    EXPECT_EQ(c.text.find("as errors"), std::string::npos);
  }
  EXPECT_EQ(DamageMessage(damaged).find("NOT REACHED"), std::string::npos)
      << "not known before the conversion";
}

}  // namespace
}  // namespace wl::legacy
