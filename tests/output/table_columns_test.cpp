// The output open refuses a table whose columns do not sit where the row writers put their
// values, and takes one that merely differs in letter case or has more columns at its end.

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>

#include "conversion/mappings.h"
#include "output/output_connection.h"
#include "schema/wrenlog_schema.h"
#include "tests/platform/dao/dao_test_support.h"

namespace wl::output {
namespace {

using dao::testing::TempDir;

// The shipped schema with one text replaced by another; the text must be there once.
std::string SchemaWith(const std::string& from, const std::string& to) {
  // A second search starting one past the first match catches a text found twice; either failure
  // returns an empty string, which the test rejects, so an edit to the shipped schema cannot
  // silently leave a variant unchanged.
  std::string sql(schema::kWrenlogSql);
  const auto at = sql.find(from);
  if (at == std::string::npos || sql.find(from, at + 1) != std::string::npos) return {};
  return sql.replace(at, from.size(), to);
}

struct Variant {
  const char* name;
  std::string sql;
  const char* failure;  // null: the open succeeds
};

// Every refusal is kItemNotFound with an exact message naming the table, the expected column and
// its zero-based ordinal, then what sits there instead or the column count when the table is too
// short.
TEST(TableColumnsTest, TheOpenRefusesATableWhoseWrittenColumnsDoNotFit) {
  // Dropping VENDOR moves the next column up, so ordinal 4 of parts then holds VEHICLE_KEY, as the
  // first message says; the lower-case Quantity and a trailing EXTRA both still open.
  const Variant variants[] = {
      {"the shipped schema", std::string(schema::kWrenlogSql), nullptr},
      {"a column missing",
       SchemaWith("  DESCRIPTION TEXT(40),\n  VENDOR TEXT(40),\n", "  DESCRIPTION TEXT(40),\n"),
       "Table 'parts' has no column 'VENDOR' at ordinal 4 (counting from 0); it has "
       "'VEHICLE_KEY' there."},
      {"two columns swapped",
       SchemaWith("  DESCRIPTION TEXT(40),\n  FILE_NAME TEXT(12) COLLATE NOCASE,\n",
                  "  FILE_NAME TEXT(12) COLLATE NOCASE,\n  DESCRIPTION TEXT(40),\n"),
       "Table 'images' has no column 'DESCRIPTION' at ordinal 0 (counting from 0); it has "
       "'FILE_NAME' there."},
      {"a column renamed",
       SchemaWith("  MONTH_NAME TEXT(10),\n  UNIQUE (VEHICLE_KEY, EVENT_NUMBER)\n",
                  "  MONTH_TEXT TEXT(10),\n  UNIQUE (VEHICLE_KEY, EVENT_NUMBER)\n"),
       "Table 'maintenance' has no column 'MONTH_NAME' at ordinal 10 (counting from 0); it has "
       "'MONTH_TEXT' there."},
      {"the last written column missing",
       SchemaWith("  EVENT_NUMBER TEXT(16) COLLATE NOCASE,\n  IMAGE_FLAGS SMALLINT,\n",
                  "  EVENT_NUMBER TEXT(16) COLLATE NOCASE,\n"),
       "Table 'images' has no column 'IMAGE_FLAGS' at ordinal 4 (counting from 0); it has only "
       "4 columns."},
      {"an extra column at the end",
       SchemaWith("  DATE_ADDED DATETIME\n", "  DATE_ADDED DATETIME,\n  EXTRA TEXT(8)\n"), nullptr},
      {"names in another letter case", SchemaWith("  QUANTITY DOUBLE,", "  Quantity DOUBLE,"),
       nullptr},
  };
  for (const Variant& variant : variants) {
    SCOPED_TRACE(variant.name);
    ASSERT_FALSE(variant.sql.empty());
    TempDir dir;
    const std::string path = dir.File("Wrenlog.DB");
    // Each variant gets its own folder and file, so one variant's database cannot affect the next.
    dao::testing::MakeDatabase(path, variant.sql);
    OutputConnection connection;
    const bool opened = OpenOutputDatabaseAt(connection, path);
    if (variant.failure == nullptr) {
      EXPECT_TRUE(opened) << connection.lastFailure.ToString();
      continue;
    }
    EXPECT_FALSE(opened);
    EXPECT_EQ(connection.lastFailure.number(), dao::kItemNotFound);
    EXPECT_EQ(connection.lastFailure.message(), variant.failure);
  }
}

// The open checks every column up to the highest ordinal a mapping writes, and no further.
TEST(TableColumnsTest, TheCheckedColumnsAreThoseTheMappingsWrite) {
  const struct {
    const char* table;
    std::span<const conversion::ColumnMapping> mapping;
  } tables[] = {
      {"vehicle", conversion::VehicleColumns()},
      {"maintenance", conversion::MaintenanceColumns()},
      {"parts", conversion::PartColumns()},
      {"images", conversion::ImageColumns()},
  };
  // The written list must be exactly as long as the highest mapped ordinal plus one, counting any
  // unmapped columns below it: a mapping whose top ordinal is 9 gives ten names.
  for (const auto& table : tables) {
    SCOPED_TRACE(table.table);
    const auto highest =
        std::max_element(table.mapping.begin(), table.mapping.end(),
                         [](const auto& a, const auto& b) { return a.ordinal < b.ordinal; });
    // An empty mapping would make max_element return end, which must not be dereferenced below.
    ASSERT_NE(highest, table.mapping.end());
    EXPECT_EQ(WrittenColumns(table.table).size(), static_cast<std::size_t>(highest->ordinal) + 1);
  }
  EXPECT_EQ(WrittenColumns("vehicle").front(), "DT_YEAR");
  // The fuel table has no mapping here, and its written list is empty.
  EXPECT_TRUE(WrittenColumns("fuel").empty());
}

}  // namespace
}  // namespace wl::output
