// Every column of the four tables, checked by what lands in it. Each old field carries a number
// of its own, so a column that takes the wrong field, even one of the same rule, shows it.

#include "conversion/mappings.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/summary.h"
#include "conversion_fixture.h"
#include "legacy/event_records.h"
#include "legacy/vehicle_record.h"

namespace wl::conversion::testing {
namespace {

// The enumerator order matters: FieldNumber uses each kind's position, 0 to 3, as its hundreds, so
// reordering the kinds changes every number written and expected.
enum class Record { kVehicle, kMaintenance, kPart, kImage };

// What a column must hold, taken from `field` of `record` where it reads one.
enum class Want {
  kText,       // the field's text (the texts have no blanks to trim)
  kFullWidth,  // the field's text with its blanks, to the field's width
  kNumber,     // the field's number
  kDate,       // the date the field holds
  // The date of the run, compared with the `today` text the test passes to ExpectColumn rather
  // than with any field.
  kToday,
  kFixed,  // `fixed`
  kZero,
  kMonthKey,  // year and month of the date the field holds
  kMonthName,
};

// One expected output column: `ordinal` is its position in the table's row, `record` and `field`
// default to the vehicle's field 0 so entries such as kToday need name none, and `fixed` is read
// only for kFixed.
struct Column {
  int ordinal;
  Want want;
  Record record = Record::kVehicle;
  std::size_t field = 0;
  std::string_view fixed = {};
};

using MappingsTest = ConversionTest;

// The text the vehicle table must hold in columns 26 and 42, whatever the old record says.
constexpr std::string_view kImported = "Imported Record - Not available in prior database";
constexpr auto kV = Record::kVehicle;
constexpr auto kM = Record::kMaintenance;
constexpr auto kP = Record::kPart;
constexpr auto kI = Record::kImage;
using W = Want;

// clang-format off
const std::vector<Column> kVehicleColumns = {
    {0, W::kText, kV, 0},       {1, W::kText, kV, 1},       {2, W::kText, kV, 2},
    {3, W::kText, kV, 4},       {4, W::kText, kV, 3},       {5, W::kText, kV, 21},
    {6, W::kText, kV, 22},      {7, W::kText, kV, 25},      {8, W::kText, kV, 24},
    {9, W::kNumber, kV, 23},    {10, W::kNumber, kV, 26},   {11, W::kNumber, kV, 27},
    {12, W::kText, kV, 28},     {13, W::kText, kV, 29},     {14, W::kText, kV, 70},
    {15, W::kText, kV, 32},     {16, W::kNumber, kV, 33},   {17, W::kText, kV, 31},
    {18, W::kText, kV, 30},     {19, W::kText, kV, 35},     {20, W::kText, kV, 36},
    {21, W::kText, kV, 37},     {22, W::kNumber, kV, 39},   {23, W::kText, kV, 38},
    {24, W::kNumber, kV, 40},   {25, W::kText, kV, 34},     {26, W::kFixed, kV, 0, kImported},
    {27, W::kText, kV, 17},     {28, W::kText, kV, 18},     {29, W::kText, kV, 19},
    {30, W::kText, kV, 20},     {31, W::kText, kV, 41},     {32, W::kText, kV, 42},
    {33, W::kText, kV, 71},     {34, W::kNumber, kV, 43},   {35, W::kNumber, kV, 44},
    {36, W::kNumber, kV, 45},   {37, W::kText, kV, 46},     {38, W::kDate, kV, 47},
    {39, W::kText, kV, 48},     {40, W::kDate, kV, 49},     {41, W::kFixed, kV, 0, "unknown"},
    {42, W::kFixed, kV, 0, kImported},                      {43, W::kText, kV, 50},
    {44, W::kText, kV, 51},     {45, W::kText, kV, 52},     {46, W::kText, kV, 53},
    {47, W::kText, kV, 54},     {48, W::kText, kV, 55},     {49, W::kNumber, kV, 56},
    {50, W::kDate, kV, 57},     {51, W::kDate, kV, 9},      {52, W::kNumber, kV, 10},
    {53, W::kText, kV, 11},     {54, W::kText, kV, 12},     {55, W::kText, kV, 13},
    {56, W::kNumber, kV, 16},   {57, W::kDate, kV, 15},     {58, W::kText, kV, 72},
    {67, W::kText, kV, 5},      {68, W::kText, kV, 6},      {69, W::kFullWidth, kV, 7},
    {70, W::kNumber, kV, 8},    {71, W::kToday},
};
// Columns 5 and 6 both take field 7, and columns 9 and 10 take the month key and month name of the
// same field whose date fills column 0.
const std::vector<Column> kMaintenanceColumns = {
    {0, W::kDate, kM, 1},       {1, W::kText, kM, 5},       {2, W::kNumber, kM, 6},
    {3, W::kText, kM, 3},       {4, W::kFixed, kM, 0, "unknown"},
    {5, W::kNumber, kM, 7},     {6, W::kNumber, kM, 7},     {7, W::kText, kM, 8},
    {8, W::kText, kM, 0},       {9, W::kMonthKey, kM, 1},   {10, W::kMonthName, kM, 1},
};
// Columns 5 to 8 come from the maintenance record, not the part: the part row must carry its
// event's fields, reached through the links FieldText makes them share.
const std::vector<Column> kPartColumns = {
    {0, W::kNumber, kP, 3},     {1, W::kText, kP, 5},       {2, W::kNumber, kP, 6},
    {3, W::kText, kP, 4},       {4, W::kText, kP, 7},       {5, W::kText, kM, 0},
    {6, W::kText, kM, 5},       {7, W::kMonthKey, kM, 1},   {8, W::kMonthName, kM, 1},
};
// Columns 2 and 3 repeat the maintenance record's fields 0 and 5, and column 4 must be zero
// whatever the image record holds.
const std::vector<Column> kImageColumns = {
    {0, W::kText, kI, 4},       {1, W::kText, kI, 3},       {2, W::kText, kM, 0},
    {3, W::kText, kM, 5},       {4, W::kZero},
};
// clang-format on

// The number a field carries; no two fields of the four records share one.
int FieldNumber(Record record, std::size_t field) {
  // Worked: part field 6 gives 100 * 2 + 6 = 206 and vehicle field 23 gives 23; the numbers stay
  // distinct only while each record has fewer than 100 fields.
  return 100 * static_cast<int>(record) + static_cast<int>(field);
}

struct Day {
  int year;
  int month;
  int day;
};

// The date fields hold dates made from their own number, so each one is another day.
bool IsDateField(Record record, std::size_t field) {
  if (record == kM) return field == legacy::MaintenanceLayout::kEventDate;
  return record == kV && std::set<std::size_t>{9, 15, 47, 49, 57}.contains(field);
}
// The day is n % 28 + 1 and the month n % 12 + 1, so every date is valid in any month, and the
// year 1900 + n keeps any two fields apart; vehicle field 57 gives 10/02/1957.
Day DayOf(Record record, std::size_t field) {
  const int n = FieldNumber(record, field);
  return {1900 + n, n % 12 + 1, n % 28 + 1};
}

// The one event of the test and its part and picture share its links: the vehicle's key and
// the event's date and number.
constexpr std::size_t kVehicleKey = legacy::VehicleLayout::kVehicleKey;
constexpr std::size_t kEventDate = legacy::MaintenanceLayout::kEventDate;
constexpr std::size_t kEventNumber = legacy::MaintenanceLayout::kEventNumber;

// A non-vehicle record's field 0 takes the vehicle key's text, the part's and image's field 1 the
// event date and the image's event-number field the event's number, so the one part and image join
// the one event and it joins the vehicle; any other field holds its own number or date.
std::string FieldText(Record record, std::size_t field) {
  if (record != kV && field == 0) return FieldText(kV, kVehicleKey);
  if ((record == kP || record == kI) && field == 1) return FieldText(kM, kEventDate);
  if (record == kI && field == legacy::ImageLayout::kEventNumber)
    return FieldText(kM, kEventNumber);
  if (IsDateField(record, field)) {
    const Day d = DayOf(record, field);
    return fmt::format("{:02}/{:02}/{:04}", d.month, d.day, d.year);
  }
  return std::to_string(FieldNumber(record, field));
}

// Sets every field of a fresh buffer, in order, from FieldText and returns ImageOf the buffer, the
// bytes stored as that record in its old file.
template <typename Buffer>
std::string Filled(Record record) {
  Buffer buffer;
  for (std::size_t field = 0; field < Buffer::kFieldCount; ++field)
    buffer.SetField(field, FieldText(record, field));
  return ImageOf(buffer);
}

// The layout width of a field, needed only for kFullWidth; the return after the switch is reached
// only for a value outside the four kinds.
std::size_t Width(Record record, std::size_t field) {
  switch (record) {
    case Record::kVehicle:
      return legacy::VehicleLayout::kFields[field].width;
    case Record::kMaintenance:
      return legacy::MaintenanceLayout::kFields[field].width;
    case Record::kPart:
      return legacy::PartLayout::kFields[field].width;
    case Record::kImage:
      return legacy::ImageLayout::kFields[field].width;
  }
  return 0;
}

// Checks one stored column against what it must hold.
void ExpectColumn(const Row& row, const Column& c, std::string_view today) {
  SCOPED_TRACE(fmt::format("ordinal {}", c.ordinal));
  // ASSERT ends only this ExpectColumn call when the row is shorter than the ordinal, so the row
  // is never indexed past its end and the other columns are still checked.
  ASSERT_LT(static_cast<std::size_t>(c.ordinal), row.size());
  const std::string& cell = row[static_cast<std::size_t>(c.ordinal)];
  const std::string text = FieldText(c.record, c.field);
  static constexpr std::array<std::string_view, 12> kMonths = {
      "January", "February", "March",     "April",   "May",      "June",
      "July",    "August",   "September", "October", "November", "December"};
  const Day day = DayOf(c.record, c.field);
  switch (c.want) {
    case Want::kText:
      EXPECT_EQ(cell, text);
      break;
    case Want::kFullWidth:
      // Vehicle field 7 is written "7", so the cell must be "7" followed by blanks up to field 7's
      // layout width.
      EXPECT_EQ(cell, text + std::string(Width(c.record, c.field) - text.size(), ' '));
      break;
    case Want::kNumber:
      // A number column may print it as "23" or "23.0": compared as a number.
      EXPECT_EQ(std::stod(cell), FieldNumber(c.record, c.field)) << cell;
      break;
    case Want::kDate:
      // The database keeps dates with a midnight time: vehicle field 57 must read "1957-10-02
      // 00:00:00".
      EXPECT_EQ(cell, fmt::format("{:04}-{:02}-{:02} 00:00:00", day.year, day.month, day.day));
      break;
    case Want::kToday:
      EXPECT_EQ(cell, today);
      break;
    case Want::kFixed:
      EXPECT_EQ(cell, c.fixed);
      break;
    case Want::kZero:
      EXPECT_EQ(std::stod(cell), 0.0) << cell;
      break;
    case Want::kMonthKey:
      // Year then two-digit month: a date of 2 October 1957 gives "195710".
      EXPECT_EQ(cell, fmt::format("{:04}{:02}", day.year, day.month));
      break;
    case Want::kMonthName:
      // DayOf keeps the month in 1 to 12, so the index stays within the twelve names.
      EXPECT_EQ(cell, kMonths[static_cast<std::size_t>(day.month - 1)]);
      break;
  }
}

// The ordinals the production mapping sets; a set drops repeats, so the test compares sizes as
// well to catch an ordinal mapped twice.
std::set<int> Ordinals(std::span<const ColumnMapping> mapping) {
  std::set<int> ordinals;
  for (const ColumnMapping& c : mapping)
    ordinals.insert(c.ordinal);
  return ordinals;
}

std::set<int> Ordinals(const std::vector<Column>& columns) {
  std::set<int> ordinals;
  for (const Column& c : columns)
    ordinals.insert(c.ordinal);
  return ordinals;
}

// One record of each kind, every field filled, converted together; each output table must get
// exactly one row and every listed column its own field's value by its rule.
TEST_F(MappingsTest, EveryColumnTakesItsOwnFieldByItsRule) {
  CreateDatabase();
  OldFiles files;
  files.vehicles = {Filled<legacy::VehicleBuffer>(kV)};
  files.maintenance = {Filled<legacy::MaintenanceBuffer>(kM)};
  files.parts = {Filled<legacy::PartBuffer>(kP)};
  files.images = {Filled<legacy::ImageBuffer>(kI)};
  const Converter::Result result = Convert(files);
  // A run that did not convert leaves no rows worth checking, so the test stops here.
  ASSERT_EQ(result.outcome, Converter::Outcome::kConverted);
  EXPECT_EQ(result.run.errorCount, 0);
  EXPECT_TRUE(failures_.empty());

  struct Table {
    std::string_view name;
    const std::vector<Column>& columns;
    std::span<const ColumnMapping> mapping;
  };
  const Table tables[] = {{"vehicle", kVehicleColumns, VehicleColumns()},
                          {"maintenance", kMaintenanceColumns, MaintenanceColumns()},
                          {"parts", kPartColumns, PartColumns()},
                          {"images", kImageColumns, ImageColumns()}};
  for (const Table& t : tables) {
    SCOPED_TRACE(t.name);
    // The columns checked here are all the mapping sets, each once.
    EXPECT_EQ(t.mapping.size(), t.columns.size());
    EXPECT_EQ(Ordinals(t.mapping), Ordinals(t.columns));
    const std::vector<Row> rows = Rows(t.name);
    ASSERT_EQ(rows.size(), 1u);
    for (const Column& c : t.columns)
      ExpectColumn(rows[0], c, "2026-12-16 00:00:00");  // the recording host's date, as stored
  }
  // Ordinals 0 to 58 and 67 to 71 give 59 + 5 = 64 vehicle columns; ordinals 59 to 66 are not in
  // the list.
  EXPECT_EQ(kVehicleColumns.size(), 64u);
}

// No sentence about skipped duplicates at 0 errors, "error was" only at exactly 1, and the count
// printed after a leading blank.
TEST(SummaryTest, ComposesTheClosingMessage) {
  const std::string review =
      " Be sure to review your imported data for accuracy. If source data was invalid or "
      "missing, this process will have supplied default values.";
  const std::string skipped =
      " Duplicate values which would corrupt the database relationships were skipped.";
  const std::string encountered = "encountered during the conversion process.";
  EXPECT_EQ(SummaryText(0), " 0 errors were " + encountered + review);
  EXPECT_EQ(SummaryText(1), " 1 error was " + encountered + skipped + review);
  EXPECT_EQ(SummaryText(2), " 2 errors were " + encountered + skipped + review);
  EXPECT_EQ(SummaryText(12).substr(0, 15), " 12 errors were");
  EXPECT_EQ(DisplayNumber(-3), "-3");
}

}  // namespace
}  // namespace wl::conversion::testing
