#include "conversion/mappings.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "conversion/summary.h"

namespace wl::conversion {
namespace {

std::map<Rule, int> RuleCounts(std::span<const ColumnMapping> columns) {
  std::map<Rule, int> counts;
  for (const auto& c : columns)
    ++counts[c.rule];
  return counts;
}

bool OrdinalsAscendOnce(std::span<const ColumnMapping> columns) {
  for (std::size_t i = 1; i < columns.size(); ++i) {
    if (columns[i].ordinal <= columns[i - 1].ordinal) return false;
  }
  return true;
}

TEST(MappingsTest, VehicleSetsSixtyFourOrdinalsByTheirRules) {
  auto columns = VehicleColumns();
  ASSERT_EQ(columns.size(), 64u);
  EXPECT_TRUE(OrdinalsAscendOnce(columns));
  EXPECT_EQ(columns[58].ordinal, 58);
  EXPECT_EQ(columns[59].ordinal, 67);
  EXPECT_EQ(columns.back().ordinal, 71);
  EXPECT_EQ(RuleCounts(columns), (std::map<Rule, int>{{Rule::kTrimmedText, 41},
                                                      {Rule::kFullWidthText, 1},
                                                      {Rule::kLeadingNumber, 13},
                                                      {Rule::kDateOrToday, 5},
                                                      {Rule::kTodayDate, 1},
                                                      {Rule::kFixedText, 3}}));
  std::set<int> fields;
  for (const auto& c : columns) {
    if (c.source == Source::kVehicle) {
      EXPECT_TRUE(fields.insert(c.field).second) << "field " << int(c.field) << " used twice";
      EXPECT_NE(c.field, 14);
      EXPECT_TRUE(c.field < 58 || c.field > 69) << int(c.field);
    }
  }
  EXPECT_EQ(columns[4].field, 3);  // VehicleKey
  EXPECT_EQ(columns[3].field, 4);
}

TEST(MappingsTest, EventTablesWriteEveryOrdinalOnce) {
  struct Case {
    std::span<const ColumnMapping> columns;
    std::size_t count;
  };
  for (const Case& c :
       {Case{MaintenanceColumns(), 11}, Case{PartColumns(), 9}, Case{ImageColumns(), 5}}) {
    ASSERT_EQ(c.columns.size(), c.count);
    for (std::size_t i = 0; i < c.count; ++i)
      EXPECT_EQ(c.columns[i].ordinal, int(i));
  }
  EXPECT_EQ(MaintenanceColumns()[9].source, Source::kPendingRow);
  EXPECT_EQ(MaintenanceColumns()[10].rule, Rule::kMonthName);
  EXPECT_EQ(PartColumns()[7].source, Source::kMaintenance);
  EXPECT_EQ(ImageColumns()[4].rule, Rule::kFixedNumber);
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
}  // namespace wl::conversion
