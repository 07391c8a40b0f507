/*
 * Tests how a status report is built and shown: the DBRC text from status, operation, file number
 * and key, and the explanation table. It also checks the order of host calls a report makes and
 * how the key is cut to 80 bytes and shown as UTF-8.
 */
#include "legacy/status_report.h"

#include <gtest/gtest.h>

#include <string>

#include "forms/host_presentation.h"
#include "legacy/fixed_text.h"
#include "platform/host/recording_host.h"

namespace wl::legacy {
namespace {

using host::RecordingHost;

std::string Padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

TEST(StatusReportTest, TheMessageIsComposedByteForByte) {
  struct Case {
    std::int16_t status;
    std::int16_t fileNumber;
    std::int16_t operation;
    std::string key;
    std::string expected;
  };
  const std::string path = Padded("/old/WL01.TBL ", 128);
  const std::string shown = Padded("/old/WL01.TBL ", 80);
  // Non-negative numbers get a second blank after the colon ("DBRC:  12", "FILE NO:  1"), negative
  // ones only one ("FILE NO: -2"). The 128-byte key shows only its first 80 bytes.
  const Case cases[] = {
      {12, 1, 0, path,
       "DBRC:  12 during OPCODE:  0 on FILE NO:  1\rKEYVAL: " + shown +
           "\r\rEXPLANATION: Database File Not Found"},
      {-1, 3, 0, path,
       "DBRC: -1 during OPCODE:  0 on FILE NO:  3\rKEYVAL: " + shown +
           "\r\rEXPLANATION: Database Call Not Made - Default Status Flag Trapped"},
      {0, 0, 15, "",
       "DBRC:  0 during OPCODE:  15 on FILE NO:  0\rKEYVAL: \r\rEXPLANATION: Not Defined"},
      {66, -2, 25, "k",
       "DBRC:  66 during OPCODE:  25 on FILE NO: -2\rKEYVAL: k\r\rEXPLANATION: Not Defined"},
      {200, 4, 0, "k",
       "DBRC:  200 during OPCODE:  0 on FILE NO:  4\rKEYVAL: k\r\rEXPLANATION: Not Defined"},
  };
  for (const Case& c : cases) {
    RecordingHost host;
    forms::HostFileSetReports reports(host);
    ReportDbStatus(reports, c.status, c.fileNumber, c.operation, c.key);
    ASSERT_EQ(host.Messages().size(), 1u) << c.status;
    EXPECT_EQ(host.Messages()[0].text, c.expected) << c.status;
  }
}

TEST(StatusReportTest, YieldsThenResetsThePointerThenShowsTheBox) {
  RecordingHost host;
  // Setting the hourglass and then clearing the log leaves only the report's own three calls:
  // yield, default pointer, message box.
  host.SetPointer(host::Pointer::kHourglass);
  host.calls.clear();
  FixedText<128> key;
  key.Assign("/old/WL02.TBL ");
  const FixedText<128> before = key;

  forms::HostFileSetReports reports(host);
  ReportDbStatus(reports, 12, 2, 0, key.View());

  ASSERT_EQ(host.calls.size(), 3u);
  EXPECT_EQ(host.calls[0], RecordingHost::YieldCall());
  EXPECT_EQ(host.calls[1], RecordingHost::PointerCall(host::Pointer::kDefault));
  EXPECT_EQ(host.calls[2].kind, RecordingHost::Kind::kMessage);
  EXPECT_EQ(host.calls[2].title, "Database Information");
  EXPECT_EQ(host.calls[2].icon, host::Icon::kInformation);
  // The report reads the key without changing the caller's buffer.
  EXPECT_EQ(key, before);
}

TEST(StatusReportTest, ExplanationsKeepTheirOwnWordingAndGapsAreNotDefined) {
  struct Case {
    std::int16_t status;
    std::string_view text;
  };
  // Texts are compared exactly, wording and spelling included; codes with no entry, and the
  // extremes of int16, give "Not Defined".
  const Case cases[] = {
      {1, "Invalid Operation Attempted"},
      {9, "End Of File"},
      {23, "Postion Block Length Error"},
      {56, "Suplimental Index Damage"},
      {58, "Compression Buffer To Short"},
      {63, "Invalid Extented Insert Buffer"},
      {65, "Incorrect Field Offset"},
      {74, "Automatic Transaction Abort"},
      {78, "Deadlock Detected"},
      {89, "Error 89 Not Defined"},
      {92, "Transaction table Full"},
      {94, "Invalid Priviledges"},
      {98, "Internal Transaction Error"},
      {105, "Cannot Create With VAT"},
      {-2, "Not Defined"},
      {67, "Not Defined"},
      {75, "Not Defined"},
      {79, "Not Defined"},
      {99, "Not Defined"},
      {103, "Not Defined"},
      {106, "Not Defined"},
      {-32768, "Not Defined"},
      {32767, "Not Defined"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StatusExplanation(c.status), c.text) << c.status;
}

TEST(StatusReportTest, KeyTextIsCutAtEightyBytesAndShownAsValidUtf8) {
  struct Case {
    std::string key;
    std::string shown;
  };
  const std::string eighty(80, 'a');
  // "/\xC3\xA9t\xC3\xA9/" is 7 bytes, so the 80-byte cut keeps 73 of the x's. In Windows-1252 each
  // byte becomes one character, so 0x80 turns into three bytes and 0x81 into two.
  const Case cases[] = {
      // Trailing blanks are kept up to the cut.
      {Padded("/d/WL01.TBL ", 128), Padded("/d/WL01.TBL ", 80)},
      {eighty + "tail", eighty},
      // A UTF-8 path whose 80th byte starts a two-byte character: the half character goes.
      {std::string(79, 'a') + "\xC3\xA9" + "rest", std::string(79, 'a')},
      // A UTF-8 path that the 128-byte buffer itself cut inside a character is still UTF-8.
      {"/\xC3\xA9t\xC3\xA9/" + std::string(120, 'x') + "\xE2\x82",
       "/\xC3\xA9t\xC3\xA9/" + std::string(73, 'x')},
      // Anything else is Windows-1252, one character per byte (0x81 is undefined there).
      {"/\xE9t\xE9/\x80\x81", "/\xC3\xA9t\xC3\xA9/\xE2\x82\xAC\xC2\x81"},
  };
  for (const Case& c : cases) {
    const std::string message = DbStatusMessage(12, 1, 0, c.key);
    // 8 is the length of "KEYVAL: ".
    const std::size_t from = message.find("KEYVAL: ") + 8;
    const std::size_t to = message.find("\r\rEXPLANATION: ");
    EXPECT_EQ(message.substr(from, to - from), c.shown) << c.key;
  }
}

}  // namespace
}  // namespace wl::legacy
