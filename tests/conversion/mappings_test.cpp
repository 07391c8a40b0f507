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

enum class Record { kVehicle, kMaintenance, kPart, kImage };

// What a column must hold, taken from `field` of `record` where it reads one.
enum class Want {
  kText,       // the field's text (the texts have no blanks to trim)
  kFullWidth,  // the field's text with its blanks, to the field's width
  kNumber,     // the field's number
  kDate,       // the date the field holds
  kToday,
  kFixed,  // `fixed`
  kZero,
  kMonthKey,  // year and month of the date the field holds
  kMonthName,
};

struct Column {
  int ordinal;
  Want want;
  Record record = Record::kVehicle;
  std::size_t field = 0;
  std::string_view fixed = {};
};

using MappingsTest = ConversionTest;

constexpr std::string_view kImported = "Imported Record - Not available in prior database";
constexpr auto V = Record::kVehicle;
constexpr auto M = Record::kMaintenance;
constexpr auto P = Record::kPart;
constexpr auto I = Record::kImage;
using W = Want;

// clang-format off
const std::vector<Column> kVehicleColumns = {
    {0, W::kText, V, 0},       {1, W::kText, V, 1},       {2, W::kText, V, 2},
    {3, W::kText, V, 4},       {4, W::kText, V, 3},       {5, W::kText, V, 21},
    {6, W::kText, V, 22},      {7, W::kText, V, 25},      {8, W::kText, V, 24},
    {9, W::kNumber, V, 23},    {10, W::kNumber, V, 26},   {11, W::kNumber, V, 27},
    {12, W::kText, V, 28},     {13, W::kText, V, 29},     {14, W::kText, V, 70},
    {15, W::kText, V, 32},     {16, W::kNumber, V, 33},   {17, W::kText, V, 31},
    {18, W::kText, V, 30},     {19, W::kText, V, 35},     {20, W::kText, V, 36},
    {21, W::kText, V, 37},     {22, W::kNumber, V, 39},   {23, W::kText, V, 38},
    {24, W::kNumber, V, 40},   {25, W::kText, V, 34},     {26, W::kFixed, V, 0, kImported},
    {27, W::kText, V, 17},     {28, W::kText, V, 18},     {29, W::kText, V, 19},
    {30, W::kText, V, 20},     {31, W::kText, V, 41},     {32, W::kText, V, 42},
    {33, W::kText, V, 71},     {34, W::kNumber, V, 43},   {35, W::kNumber, V, 44},
    {36, W::kNumber, V, 45},   {37, W::kText, V, 46},     {38, W::kDate, V, 47},
    {39, W::kText, V, 48},     {40, W::kDate, V, 49},     {41, W::kFixed, V, 0, "unknown"},
    {42, W::kFixed, V, 0, kImported},                     {43, W::kText, V, 50},
    {44, W::kText, V, 51},     {45, W::kText, V, 52},     {46, W::kText, V, 53},
    {47, W::kText, V, 54},     {48, W::kText, V, 55},     {49, W::kNumber, V, 56},
    {50, W::kDate, V, 57},     {51, W::kDate, V, 9},      {52, W::kNumber, V, 10},
    {53, W::kText, V, 11},     {54, W::kText, V, 12},     {55, W::kText, V, 13},
    {56, W::kNumber, V, 16},   {57, W::kDate, V, 15},     {58, W::kText, V, 72},
    {67, W::kText, V, 5},      {68, W::kText, V, 6},      {69, W::kFullWidth, V, 7},
    {70, W::kNumber, V, 8},    {71, W::kToday},
};
const std::vector<Column> kMaintenanceColumns = {
    {0, W::kDate, M, 1},       {1, W::kText, M, 5},       {2, W::kNumber, M, 6},
    {3, W::kText, M, 3},       {4, W::kFixed, M, 0, "unknown"},
    {5, W::kNumber, M, 7},     {6, W::kNumber, M, 7},     {7, W::kText, M, 8},
    {8, W::kText, M, 0},       {9, W::kMonthKey, M, 1},   {10, W::kMonthName, M, 1},
};
const std::vector<Column> kPartColumns = {
    {0, W::kNumber, P, 3},     {1, W::kText, P, 5},       {2, W::kNumber, P, 6},
    {3, W::kText, P, 4},       {4, W::kText, P, 7},       {5, W::kText, M, 0},
    {6, W::kText, M, 5},       {7, W::kMonthKey, M, 1},   {8, W::kMonthName, M, 1},
};
const std::vector<Column> kImageColumns = {
    {0, W::kText, I, 4},       {1, W::kText, I, 3},       {2, W::kText, M, 0},
    {3, W::kText, M, 5},       {4, W::kZero},
};
// clang-format on

// The number a field carries; no two fields of the four records share one.
int FieldNumber(Record record, std::size_t field) {
  return 100 * static_cast<int>(record) + static_cast<int>(field);
}

struct Day {
  int year;
  int month;
  int day;
};

// The date fields hold dates made from their own number, so each one is another day.
bool IsDateField(Record record, std::size_t field) {
  if (record == M) return field == legacy::MaintenanceLayout::kEventDate;
  return record == V && std::set<std::size_t>{9, 15, 47, 49, 57}.contains(field);
}
Day DayOf(Record record, std::size_t field) {
  const int n = FieldNumber(record, field);
  return {1900 + n, n % 12 + 1, n % 28 + 1};
}

// The one event of the test and its part and picture share its links: the vehicle's key and
// the event's date and number.
constexpr std::size_t kVehicleKey = legacy::VehicleLayout::kVehicleKey;
constexpr std::size_t kEventDate = legacy::MaintenanceLayout::kEventDate;
constexpr std::size_t kEventNumber = legacy::MaintenanceLayout::kEventNumber;

std::string FieldText(Record record, std::size_t field) {
  if (record != V && field == 0) return FieldText(V, kVehicleKey);
  if ((record == P || record == I) && field == 1) return FieldText(M, kEventDate);
  if (record == I && field == legacy::ImageLayout::kEventNumber) return FieldText(M, kEventNumber);
  if (IsDateField(record, field)) {
    const Day d = DayOf(record, field);
    return fmt::format("{:02}/{:02}/{:04}", d.month, d.day, d.year);
  }
  return std::to_string(FieldNumber(record, field));
}

template <typename Buffer>
std::string Filled(Record record) {
  Buffer buffer;
  for (std::size_t field = 0; field < Buffer::kFieldCount; ++field)
    buffer.SetField(field, FieldText(record, field));
  return ImageOf(buffer);
}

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
      EXPECT_EQ(cell, text + std::string(Width(c.record, c.field) - text.size(), ' '));
      break;
    case Want::kNumber:
      // A number column may print it as "23" or "23.0": compared as a number.
      EXPECT_EQ(std::stod(cell), FieldNumber(c.record, c.field)) << cell;
      break;
    case Want::kDate:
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
      EXPECT_EQ(cell, fmt::format("{:04}{:02}", day.year, day.month));
      break;
    case Want::kMonthName:
      EXPECT_EQ(cell, kMonths[static_cast<std::size_t>(day.month - 1)]);
      break;
  }
}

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

TEST_F(MappingsTest, EveryColumnTakesItsOwnFieldByItsRule) {
  CreateDatabase();
  OldFiles files;
  files.vehicles = {Filled<legacy::VehicleBuffer>(V)};
  files.maintenance = {Filled<legacy::MaintenanceBuffer>(M)};
  files.parts = {Filled<legacy::PartBuffer>(P)};
  files.images = {Filled<legacy::ImageBuffer>(I)};
  const Converter::Result result = Convert(files);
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
  EXPECT_EQ(kVehicleColumns.size(), 64u);
}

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
