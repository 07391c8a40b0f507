/*
 * Tests drive the conversion of old record images into the output tables through the
 * ConversionTest fixture. Each test builds OldFiles images, creates the output database, runs the
 * converter and reads the stored rows back as text by column ordinal. It also checks the recording
 * host's pointer, message and yield calls, the per-row counters in shown_ and the failures in
 * failures_. Some tests swap parts of the run: the entry point behind the gateway, the stop check,
 * the code page, or the walk, which is wrapped by BufferCheckingSink to check that writers leave
 * the shared read buffers as they found them.
 */
#include <gtest/gtest.h>

#include <string>

#include "conversion/summary.h"
#include "conversion/value_rules.h"
#include "conversion/walk.h"
#include "conversion_fixture.h"
#include "legacy/legacy_file_set.h"
#include "platform/btrieve/btrcall.h"
#include "tests/conversion/literal_walk.h"

namespace wl::conversion::testing {
namespace {

using R = host::RecordingHost;
using namespace std::string_literals;

// Date columns with no source value are filled with this text, and a blank maintenance date falls
// back to it, so its period and month become 202612 and December.
const std::string kToday = "2026-12-16 00:00:00";  // the recording host's date, as stored

// Builds n spaces, for the column that keeps its padding: vehicle field 7 "ABC" is stored in
// column 69 as "ABC" plus 21 blanks, 24 characters in all.
std::string Blanks(std::size_t n) {
  return std::string(n, ' ');
}

// Each value kind is checked once: padded text is trimmed ("  Ford " to "Ford"), decimals drop
// trailing zeros ("12.50" to "12.5"), MM/DD/YYYY becomes "1999-12-31 00:00:00", and unset columns
// take fixed texts or defaults.
TEST_F(ConversionTest, MapsEveryKindOfRuleByOrdinal) {
  CreateDatabase();
  const std::string kNotes(255, 'n');  // a field filled to its width keeps every character
  OldFiles files;
  files.vehicles = {VehicleImage("A1", {{0, "1998"},
                                        {1, "  Ford "},
                                        {4, "XLT"},
                                        {7, "ABC"},
                                        {8, "12.50"},
                                        {9, "12/31/1999"},
                                        {23, "6 "},
                                        {47, "13/45/1998"}})};
  // The event number is padded and is stored trimmed as "E-7". The number "1 250" loses its blank
  // and becomes "1250", and the date 03/15/1998 yields period "199803" and month "March".
  files.maintenance = {MaintenanceImage(
      "A1", "03/15/1998", "  E-7  ", {{3, "Oil change"}, {6, "1 250"}, {7, "125.5"}, {8, kNotes}})};
  files.parts = {PartImage("A1", "03/15/1998", {{3, "2"}, {4, "Filter"}, {5, "PF-1"}})};
  files.images = {ImageImage("A1", "03/15/1998", "  E-7", {{3, "PICTURE1.JPG"}, {4, "Before"}})};
  auto result = Convert(files);
  EXPECT_EQ(result.outcome, Converter::Outcome::kConverted);
  EXPECT_EQ(result.run.errorCount, 0);

  // Rows returns each stored row as column texts, so the checks below index by the table's column
  // ordinal.
  auto vehicles = Rows("vehicle");
  ASSERT_EQ(vehicles.size(), 1u);
  const Row& v = vehicles[0];
  EXPECT_EQ(v[0], "1998");
  EXPECT_EQ(v[1], "Ford");
  EXPECT_EQ(v[3], "XLT");
  EXPECT_EQ(v[4], "A1");
  EXPECT_EQ(v[9], "6");
  EXPECT_EQ(v[10], "0");
  // Columns 26 and 42 get a fixed placeholder text and column 41 gets "unknown", since the old
  // vehicle record has no source for them.
  EXPECT_EQ(v[26], "Imported Record - Not available in prior database");
  EXPECT_EQ(v[38], kToday);
  EXPECT_EQ(v[41], "unknown");
  EXPECT_EQ(v[42], "Imported Record - Not available in prior database");
  EXPECT_EQ(v[51], "1999-12-31 00:00:00");
  EXPECT_EQ(v[59], "0");  // never set: the column's default
  EXPECT_EQ(v[63], "");
  EXPECT_EQ(v[69], "ABC" + Blanks(21));
  EXPECT_EQ(v[70], "12.5");
  EXPECT_EQ(v[71], kToday);

  auto events = Rows("maintenance");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], (Row{"1998-03-15 00:00:00", "E-7", "1250", "Oil change", "unknown", "125.5",
                            "125.5", kNotes, "A1", "199803", "March"}));
  auto parts = Rows("parts");
  ASSERT_EQ(parts.size(), 1u);
  // The part takes its event's trimmed number "E-7" and the period and month of the date it was
  // matched on.
  EXPECT_EQ(parts[0], (Row{"2", "PF-1", "0", "Filter", "", "A1", "E-7", "199803", "March"}));
  // The picture repeats the untrimmed event number exactly, so it belongs to the event.
  EXPECT_EQ(Rows("images"), (std::vector<Row>{{"Before", "PICTURE1.JPG", "A1", "E-7", "0"}}));
}

// The third event's number is blank, so the run fills it from the count of events so far, as seven
// digits: the third event gets "0000003".
TEST_F(ConversionTest, BlankEventNumberIsFilledFromTheRunningCount) {
  CreateDatabase();
  OldFiles files;
  files.vehicles = {VehicleImage("A1")};
  files.maintenance = {MaintenanceImage("A1", "01/01/1998", "E1"),
                       MaintenanceImage("A1", "02/01/1998", "E2"),
                       MaintenanceImage("A1", "03/01/1998", "")};
  files.parts = {PartImage("A1", "03/01/1998", {{5, "P1"}}),
                 PartImage("A1", "03/01/1998", {{5, "P2"}})};
  // Only the image that already carries "0000003" finds the filled event; the one with a blank
  // number matches nothing.
  files.images = {ImageImage("A1", "03/01/1998", "0000003", {{3, "FILLED.JPG"}}),
                  ImageImage("A1", "03/01/1998", "", {{3, "BLANK.JPG"}})};
  auto result = Convert(files);
  EXPECT_EQ(result.run.errorCount, 0);
  EXPECT_EQ(result.run.maintenanceCount(), 3);

  auto events = Rows("maintenance");
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[2][1], "0000003");
  auto parts = Rows("parts");
  ASSERT_EQ(parts.size(), 2u);
  // Both parts on the blank event's date receive the filled number.
  EXPECT_EQ(parts[0][6], "0000003");
  EXPECT_EQ(parts[1][6], "0000003");
  auto images = Rows("images");
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0][1], "FILLED.JPG");
  EXPECT_EQ(images[0][3], "0000003");
}

// Matching compares raw text: " A1" and "a1" do not match vehicle "A1", "1/1/1998" does not match
// "01/01/1998" although it is the same day, and "e1" does not match event "E1".
TEST_F(ConversionTest, KeysDifferingInCaseOrBlanksDoNotMatch) {
  CreateDatabase();
  OldFiles files;
  files.vehicles = {VehicleImage("A1")};
  files.maintenance = {MaintenanceImage(" A1", "01/01/1998", "LEADING"),
                       MaintenanceImage("A1", "01/01/1998", "E1"),
                       MaintenanceImage("a1", "01/01/1998", "LOWER")};
  files.parts = {PartImage("A1", "01/01/1998", {{5, "MATCH"}}),
                 PartImage("a1", "01/01/1998", {{5, "LOWER"}}),
                 PartImage("A1", "01/02/1998", {{5, "OTHER-DATE"}}),
                 PartImage("A1", "1/1/1998", {{5, "SAME-DAY-OTHER-TEXT"}})};
  files.images = {ImageImage("A1", "01/01/1998", "e1", {{3, "LOWER.JPG"}}),
                  ImageImage("A1", "01/01/1998", "E1", {{3, "MATCH.JPG"}})};
  auto result = Convert(files);
  EXPECT_EQ(result.run.errorCount, 0);

  auto events = Rows("maintenance");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0][1], "E1");
  auto parts = Rows("parts");
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0][1], "MATCH");
  auto images = Rows("images");
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0][1], "MATCH.JPG");
}

// Parts match on vehicle and date only, so each of the two events on 05/05/1998 gets both parts: 2
// parts times 2 events gives 4 rows, in event order then part order.
TEST_F(ConversionTest, TwoEventsOnOneDateEachTakeEveryPartOfThatDate) {
  CreateDatabase();
  OldFiles files;
  files.vehicles = {VehicleImage("A1")};
  files.maintenance = {MaintenanceImage("A1", "05/05/1998", "E1"),
                       MaintenanceImage("A1", "05/05/1998", "E2")};
  files.parts = {PartImage("A1", "05/05/1998", {{5, "P1"}}),
                 PartImage("A1", "05/05/1998", {{5, "P2"}})};
  // Images also match on event number, so this picture joins only E2.
  files.images = {ImageImage("A1", "05/05/1998", "E2", {{3, "E2.JPG"}})};
  auto result = Convert(files);
  EXPECT_EQ(result.run.errorCount, 0);
  EXPECT_EQ(result.run.partCount(), 4);

  auto parts = Rows("parts");
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ((std::vector<std::string>{parts[0][1] + parts[0][6], parts[1][1] + parts[1][6],
                                      parts[2][1] + parts[2][6], parts[3][1] + parts[3][6]}),
            (std::vector<std::string>{"P1E1", "P2E1", "P1E2", "P2E2"}));
  auto images = Rows("images");
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0][3], "E2");
}

// The refused vehicle still counts as attempted (vehicleCount 2) and still advances the shown
// counter to "0000002", while the tally splits into one stored and one failed.
TEST_F(ConversionTest, RefusedVehicleIsCountedAndItsCounterStillRises) {
  CreateDatabase();
  OldFiles files;
  // The new table's key ignores letter case, so the second vehicle is a duplicate there.
  files.vehicles = {VehicleImage("A1"), VehicleImage("a1")};
  files.maintenance = {MaintenanceImage("a1", "01/01/1998", "E1")};
  auto result = Convert(files);

  EXPECT_EQ(result.run.errorCount, 1);
  EXPECT_EQ(result.run.vehicleCount(), 2);
  EXPECT_EQ(result.run.At(Table::kVehicle).tally.stored, 1);
  EXPECT_EQ(result.run.At(Table::kVehicle).tally.failed, 1);
  EXPECT_EQ(Rows("vehicle").size(), 1u);
  EXPECT_EQ(Rows("maintenance").size(), 1u);  // the refused vehicle's events still go on
  EXPECT_EQ(shown_[1], (Shown{Table::kVehicle, "0000002"}));
  ASSERT_EQ(failures_.size(), 1u);
  EXPECT_EQ(failures_[0].table, "vehicle");
  EXPECT_EQ(failures_[0].vehicleKey, "a1");
  // The refusal is reported against the "Update" statement, with ordinal -1 and the duplicate-key
  // number from the output layer.
  EXPECT_EQ(failures_[0].statement, "Update");
  EXPECT_EQ(failures_[0].ordinal, -1);
  EXPECT_EQ(failures_[0].number, dao::kDuplicateKey);
  // With any error, the summary adds the sentence about skipped duplicates; the zero-error text in
  // the empty-file test lacks it.
  EXPECT_EQ(result.run.summaryText,
            " 1 error was encountered during the conversion process. Duplicate values which "
            "would corrupt the database relationships were skipped. Be sure to review your "
            "imported data for accuracy. If source data was invalid or missing, this process "
            "will have supplied default values.");
}

// With every source field blank, text columns come out empty, numeric columns "0", date columns
// kToday and column 69 as 24 blanks.
TEST_F(ConversionTest, AllBlankFieldsGiveEmptyTextZeroAndToday) {
  CreateDatabase();
  OldFiles files;
  files.vehicles = {VehicleImage("B")};
  files.maintenance = {MaintenanceImage("B", "", "E1")};
  files.parts = {PartImage("B", "")};
  files.images = {ImageImage("B", "", "E1")};
  auto result = Convert(files);
  EXPECT_EQ(result.run.errorCount, 0);

  const Row v = Rows("vehicle").at(0);
  for (int ordinal : {1, 2, 3, 5, 14, 33, 58, 67, 68})
    EXPECT_EQ(v[ordinal], "") << ordinal;
  for (int ordinal : {9, 10, 11, 16, 22, 24, 34, 35, 36, 49, 52, 56, 70}) {
    EXPECT_EQ(v[ordinal], "0") << ordinal;
  }
  for (int ordinal : {38, 40, 50, 51, 57, 71})
    EXPECT_EQ(v[ordinal], kToday) << ordinal;
  EXPECT_EQ(v[69], Blanks(24));

  EXPECT_EQ(Rows("maintenance").at(0),
            (Row{kToday, "E1", "0", "", "unknown", "0", "0", "", "B", "202612", "December"}));
  // A part takes its month from the event's date text itself, with no fallback to today.
  EXPECT_EQ(Rows("parts").at(0), (Row{"0", "", "0", "", "", "B", "E1", "", ""}));
  EXPECT_EQ(Rows("images").at(0), (Row{"", "", "B", "E1", "0"}));
}

TEST_F(ConversionTest, TablesWithoutTheWrittenColumnsAreRefusedBeforeAnyRow) {
  // The writers address columns by ordinal: into these tables every row would land shifted or
  // half written, so the output open fails instead.
  std::string vehicle = "CREATE TABLE vehicle (DT_YEAR";  // the vehicle query orders by it
  // Names the other columns c1 to c71, giving 72 columns in all next to DT_YEAR.
  for (int i = 1; i < 72; ++i)
    vehicle += ", c" + std::to_string(i);
  CreateDatabase(vehicle +
                 ");"
                 "CREATE TABLE maintenance (c0 DATETIME, c1, c2, c3, c4, c5, c6, c7, c8, c9, c10);"
                 "CREATE TABLE parts (c0, c1, c2, c3, c4, c5, c6, c7, c8);"
                 "CREATE TABLE images (c0, c1, c2, c3);");
  OldFiles files;
  files.vehicles = {VehicleImage("A1")};
  files.maintenance = {MaintenanceImage("A1", "01/01/1998", "E1")};
  files.images = {ImageImage("A1", "01/01/1998", "E1", {{3, "ONE.JPG"}})};
  auto result = Convert(files);

  // The open fails before any row is offered, so nothing is stored, no failure is recorded and the
  // error count stays zero.
  EXPECT_EQ(result.outcome, Converter::Outcome::kOutputNotOpened);
  EXPECT_EQ(result.run.errorCount, 0);
  EXPECT_TRUE(Rows("vehicle").empty());
  EXPECT_TRUE(Rows("images").empty());
  EXPECT_TRUE(failures_.empty());
}

// With no vehicle records, the host sees the hourglass, the default pointer, the summary box and
// the default pointer again, with one yield and no counter shown.
TEST_F(ConversionTest, EmptyVehicleFileWritesNothingAndShowsTheSummary) {
  CreateDatabase();
  auto result = Convert({});
  EXPECT_EQ(result.outcome, Converter::Outcome::kConverted);
  const std::string summary =
      " 0 errors were encountered during the conversion process. Be sure to review your "
      "imported data for accuracy. If source data was invalid or missing, this process will "
      "have supplied default values.";
  EXPECT_EQ(host_.CallsWithoutYields(),
            (std::vector<R::Call>{R::PointerCall(host::Pointer::kHourglass),
                                  R::PointerCall(host::Pointer::kDefault),
                                  R::MessageCall(summary, "Information", host::Icon::kInformation),
                                  R::PointerCall(host::Pointer::kDefault)}));
  EXPECT_EQ(host_.YieldCount(), 1);
  EXPECT_TRUE(shown_.empty());
  EXPECT_TRUE(Rows("vehicle").empty());
}

// Counts the positioning and sequential reads made through CountingEntry; the test resets it
// before the run.
int gReads = 0;
// Stands in for the gateway's entry point: it counts only Get First, Get Next and Get Greater or
// Equal, and forwards every call unchanged to BTRCALL.
std::int16_t CountingEntry(std::int16_t op, void* pos, void* data, std::int16_t* length, void* key,
                           std::int16_t keyLength, std::int16_t keyNumber) {
  if (op == btrieve::kOpGetFirst || op == btrieve::kOpGetNext ||
      op == btrieve::kOpGetGreaterOrEqual) {
    ++gReads;
  }
  return btrieve::BTRCALL(op, pos, data, length, key, keyLength, keyNumber);
}

// No database is created here, so opening the output fails; gReads staying 0 shows that the output
// is opened before any old record is read.
TEST_F(ConversionTest, MissingOutputDatabaseReadsNoOldRecord) {
  OldFiles files;
  files.vehicles = {VehicleImage("A1")};
  ASSERT_TRUE(OpenOldFiles(files));
  gateway_.BindEntryPoint(&CountingEntry);
  gReads = 0;
  auto result = RunConversion();

  EXPECT_EQ(result.outcome, Converter::Outcome::kOutputNotOpened);
  EXPECT_EQ(gReads, 0);
  // The open failure is shown with the "Critical Error" title and the question icon, between the
  // hourglass and the default pointer.
  EXPECT_EQ(host_.CallsWithoutYields(),
            (std::vector<R::Call>{R::PointerCall(host::Pointer::kHourglass),
                                  R::MessageCall("Unable to open output database.",
                                                 "Critical Error", host::Icon::kQuestion),
                                  R::PointerCall(host::Pointer::kDefault)}));
  EXPECT_EQ(host_.YieldCount(), 1);
}

// Binding nullptr makes every read fail with kStatusCallNotMade. The vehicle loop ends at its
// first Get First, which gives one failure and one error, and the run still reaches kConverted.
TEST_F(ConversionTest, ReadThatCannotBeMadeEndsItsLoopAndCountsOnce) {
  CreateDatabase();
  OldFiles files;
  files.vehicles = {VehicleImage("A1")};
  ASSERT_TRUE(OpenOldFiles(files));
  gateway_.BindEntryPoint(nullptr);
  auto result = RunConversion();
  // Rebinds the real entry point so the fixture's later calls through the gateway reach the files
  // again.
  gateway_.BindEntryPoint(&btrieve::BTRCALL);

  EXPECT_EQ(result.outcome, Converter::Outcome::kConverted);
  EXPECT_EQ(result.run.errorCount, 1);
  EXPECT_EQ(result.run.At(Table::kVehicle).readStatus, legacy::kStatusCallNotMade);
  ASSERT_EQ(failures_.size(), 1u);
  EXPECT_EQ(failures_[0].statement, "Get First");
  EXPECT_EQ(result.run.summaryText.substr(0, 12), " 1 error was");
}

TEST_F(ConversionTest, CountersAndYieldsFollowEveryRow) {
  CreateDatabase();
  OldFiles files;
  files.vehicles = {VehicleImage("A1"), VehicleImage("B2")};
  files.maintenance = {MaintenanceImage("A1", "01/01/1998", "E1")};
  files.parts = {PartImage("A1", "01/01/1998", {{5, "P1"}})};
  files.images = {ImageImage("A1", "01/01/1998", "E1", {{3, "X.JPG"}})};
  auto result = Convert(files);
  EXPECT_EQ(result.run.errorCount, 0);
  // Each stored row shows its table's own counter, formatted as seven digits and starting at
  // "0000001", in walk order: a vehicle, then its event, part and picture, then the next vehicle.
  EXPECT_EQ(shown_, (std::vector<Shown>{{Table::kVehicle, "0000001"},
                                        {Table::kMaintenance, "0000001"},
                                        {Table::kParts, "0000001"},
                                        {Table::kImages, "0000001"},
                                        {Table::kVehicle, "0000002"}}));
  // One yield made outside the row loop, as in the empty-file test, plus one per written row: five
  // rows.
  EXPECT_EQ(host_.YieldCount(), 1 + 5);
}

TEST_F(ConversionTest, StopEndsTheRunAfterTheCurrentRowWithoutSummary) {
  CreateDatabase();
  OldFiles files;
  files.vehicles = {VehicleImage("A1"), VehicleImage("B2")};
  files.maintenance = {MaintenanceImage("A1", "01/01/1998", "E1")};
  bool stop = false;
  converter_.SetStopCheck([&stop] { return stop; });
  // Yield 2 is the first vehicle row's yield. The stop set there is seen after that row, so A1 is
  // stored but its event is not, and no summary box is shown.
  host_.onYield = [&] {
    if (host_.YieldCount() == 2) stop = true;  // the first row's yield
  };
  auto result = Convert(files);
  EXPECT_EQ(result.outcome, Converter::Outcome::kStopped);
  EXPECT_TRUE(host_.Messages().empty());
  EXPECT_EQ(host_.CurrentPointer(), host::Pointer::kDefault);
  EXPECT_EQ(Rows("vehicle").size(), 1u);
  EXPECT_TRUE(Rows("maintenance").empty());
}

// A second RunConversion started from inside the first run's yield returns kAlreadyRunning without
// touching the outer run, which still ends with its single summary box.
TEST_F(ConversionTest, ConvertDuringARunsYieldDoesNothing) {
  CreateDatabase();
  OldFiles files;
  files.vehicles = {VehicleImage("A1")};
  Converter::Outcome inner = Converter::Outcome::kConverted;
  host_.onYield = [&] {
    if (host_.YieldCount() == 2) inner = RunConversion().outcome;
  };
  auto result = Convert(files);
  EXPECT_EQ(inner, Converter::Outcome::kAlreadyRunning);
  EXPECT_EQ(result.outcome, Converter::Outcome::kConverted);
  EXPECT_EQ(host_.Messages().size(), 1u);
}

// Text fields and the vehicle key are decoded from the default code page of the old files into
// UTF-8, giving the code points expected below.
TEST_F(ConversionTest, TextsArriveInUtf8FromTheOldCodePage) {
  CreateDatabase();
  OldFiles files;
  files.vehicles = {VehicleImage("K\xE9", {{1, "Caf\xE9"}, {2, "\x80\x81"}})};
  auto result = Convert(files);
  EXPECT_EQ(result.run.errorCount, 0);
  const Row v = Rows("vehicle").at(0);
  EXPECT_EQ(v[1], "Caf\u00E9");
  EXPECT_EQ(v[2], "\u20AC\u0081");
  EXPECT_EQ(v[4], "K\u00E9");
}

// Replacing the code page changes the result for the same bytes "\x80\x81" that the previous test
// decoded differently.
TEST_F(ConversionTest, TheOldFilesCodePageCanBeSet) {
  CreateDatabase();
  auto cp437 = host::CodePage::Open("CP437");
  ASSERT_TRUE(cp437.ok()) << cp437.error;
  converter_.SetCodePage(std::move(*cp437.codePage));
  OldFiles files;
  files.vehicles = {VehicleImage("A1", {{1, "\x80\x81"}})};
  auto result = Convert(files);
  EXPECT_EQ(result.run.errorCount, 0);
  EXPECT_EQ(Rows("vehicle").at(0)[1], "\u00C7\u00FC");
}

// The second run against the same database reads and offers every old record again; each insert is
// refused as a duplicate, so the table still holds one vehicle.
TEST_F(ConversionTest, ASecondRunOffersEveryRowAgain) {
  CreateDatabase();
  OldFiles files;
  files.vehicles = {VehicleImage("A1")};
  files.maintenance = {MaintenanceImage("A1", "01/01/1998", "E1")};
  ASSERT_TRUE(OpenOldFiles(files));
  auto first = RunConversion();
  auto second = RunConversion();
  EXPECT_EQ(first.run.errorCount, 0);
  EXPECT_EQ(second.run.vehicleCount(), 1);
  EXPECT_EQ(second.run.maintenanceCount(), 1);
  EXPECT_EQ(second.run.errorCount, 2);  // both rows are duplicates now
  output::ReleaseOutputDatabase(output_);
  EXPECT_EQ(Rows("vehicle").size(), 1u);
}

// Wraps the writers and checks around every call that they leave the buffers as they found
// them, except a blank EventNumber of the maintenance buffer.
class BufferCheckingSink final : public RowSink {
 public:
  // Forwards every call to the real sink. The row offers and the four writers run inside Checked,
  // while the stop check and read failures pass straight through.
  BufferCheckingSink(legacy::Gateway& g, RowSink& inner) : g_(g), inner_(inner) {}
  void OfferRecord(Table table, RecordAddress address) override {
    Checked([&] { inner_.OfferRecord(table, address); });
  }
  void WriteVehicleRow() override {
    Checked([&] { inner_.WriteVehicleRow(); });
  }
  void WriteMaintenanceRow() override {
    Checked([&] { inner_.WriteMaintenanceRow(); });
  }
  void WritePartRow() override {
    Checked([&] { inner_.WritePartRow(); });
  }
  void WriteImageRow() override {
    Checked([&] { inner_.WriteImageRow(); });
  }
  bool StopRequested() override { return inner_.StopRequested(); }
  void ReadFailed(int file, std::int16_t op, std::int16_t status) override {
    inner_.ReadFailed(file, op, status);
  }

  // Static so the test can read them after the walk has destroyed the sink; the test resets both
  // before each run.
  static inline int violations = 0;
  // Counts the calls that changed the maintenance EventNumber, the only change Checked accepts,
  // and only when the number was blank before.
  static inline int numbersFilled = 0;

 private:
  // Copies the four record buffers and the key buffers before the call and compares them with the
  // gateway's state afterwards.
  template <typename Call>
  void Checked(Call call) {
    const auto vehicle = g_.VehicleRecord();
    auto maintenance = g_.MaintenanceRecord();
    const auto part = g_.PartRecord();
    const auto image = g_.ImageRecord();
    const auto keys = g_.fileKeyBuffers();
    call();
    // A changed EventNumber is a violation unless it was blank, and is then copied into the
    // snapshot so the full comparison below does not count it a second time.
    if (maintenance.EventNumber() != g_.MaintenanceRecord().EventNumber()) {
      if (!TrimmedText(maintenance.EventNumber()).empty()) ++violations;
      ++numbersFilled;
      maintenance.SetEventNumber(g_.MaintenanceRecord().EventNumber());
    }
    if (!(vehicle == g_.VehicleRecord() && maintenance == g_.MaintenanceRecord() &&
          part == g_.PartRecord() && image == g_.ImageRecord() && keys == g_.fileKeyBuffers())) {
      ++violations;
    }
  }

  legacy::Gateway& g_;
  RowSink& inner_;
};

// Has the walk signature so SetWalk can install it; it wraps whatever sink the converter passes
// and runs LiteralWalk through the wrapper.
bool BufferCheckingWalk(legacy::Gateway& g, ConversionRun& run, RowSink& sink) {
  BufferCheckingSink checking(g, sink);
  return LiteralWalk(g, run, checking);
}

TEST_F(ConversionTest, WritersLeaveTheBuffersAloneButABlankEventNumber) {
  CreateDatabase();
  OldFiles files;
  // Keys and values padded with blanks, plus one blank event number, exercise trimming while the
  // buffers are watched; exactly one number fill is expected.
  files.vehicles = {VehicleImage(" A1 ", {{7, "  x  "}})};
  files.maintenance = {MaintenanceImage(" A1 ", "01/01/1998", ""),
                       MaintenanceImage(" A1 ", "01/01/1998", " E2 ")};
  files.parts = {PartImage(" A1 ", "01/01/1998", {{5, " P "}})};
  files.images = {ImageImage(" A1 ", "01/01/1998", " E2 ", {{3, " I "}})};
  converter_.SetWalk(&BufferCheckingWalk);
  BufferCheckingSink::violations = 0;
  BufferCheckingSink::numbersFilled = 0;
  auto result = Convert(files);
  EXPECT_EQ(result.run.errorCount, 0);
  EXPECT_EQ(BufferCheckingSink::violations, 0);
  EXPECT_EQ(BufferCheckingSink::numbersFilled, 1);
  EXPECT_EQ(Rows("images").size(), 1u);
}

}  // namespace
}  // namespace wl::conversion::testing
