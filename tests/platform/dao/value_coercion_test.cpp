// How Field::SetValue converts a value by the column's declared type, and what the stored row
// then holds, as one table of cases.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "platform/dao/query_def.h"
#include "platform/dao/recordset.h"
#include "tests/platform/dao/dao_test_support.h"

namespace wl::dao {
namespace {

using testing::MakeDatabase;
using testing::Peek;
using testing::TempDir;

constexpr const char* kTable =
    "CREATE TABLE t (txt TEXT(5), memo LONGTEXT, dbl DOUBLE, sgl SINGLE, cur CURRENCY, "
    "lng LONG, small SMALLINT, byt BYTE, dt DATETIME, yn YESNO, anything)";

struct Case {
  const char* column;
  ValueView value;
  int error;           // 0 when the value is taken
  const char* stored;  // SQLite's quote() of the stored column ("NULL": left as it was)
};

const std::vector<Case>& Cases() {
  static const std::string kLongText(300, 'x');
  static const std::vector<Case> kCases = {
      // TEXT(n): at most n characters, counted as characters, not bytes.
      {"txt", "abc", 0, "'abc'"},
      {"txt", "00123", 0, "'00123'"},
      {"txt", "", 0, "''"},
      {"txt", "abcde", 0, "'abcde'"},
      {"txt", "abcdef", kFieldTooSmall, "NULL"},
      {"txt", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 0,
       "'\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9'"},
      {"txt", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", kFieldTooSmall, "NULL"},
      // A number becomes its shortest decimal text.
      {"txt", 12.5, 0, "'12.5'"},
      {"txt", 3.0, 0, "'3'"},
      {"txt", 1e20, 0, "'1E+20'"},
      {"txt", std::int16_t{-7}, 0, "'-7'"},
      {"txt", 123456.0, kFieldTooSmall, "NULL"},
      // MEMO takes any text and keeps it a text.
      {"memo", kLongText, 0, nullptr},
      {"memo", "00123", 0, "'00123'"},
      // Number columns: a number in range, or a text that is wholly a number.
      {"dbl", 12.5, 0, "12.5"},
      {"dbl", "12.5", 0, "12.5"},
      {"dbl", " -3 ", 0, "-3.0"},
      {"dbl", "1E3", 0, "1000.0"},
      {"dbl", std::int16_t{5}, 0, "5.0"},
      {"dbl", true, 0, "-1.0"},
      {"dbl", "1,250", kConversionError, "NULL"},
      {"dbl", "12abc", kConversionError, "NULL"},
      {"dbl", "", kConversionError, "NULL"},
      {"dbl", "inf", kConversionError, "NULL"},
      {"dbl", "1e999", kNumericOverflow, "NULL"},
      {"dbl", std::numeric_limits<double>::infinity(), kConversionError, "NULL"},
      {"dbl", std::numeric_limits<double>::quiet_NaN(), kConversionError, "NULL"},
      {"dbl", -0.25, 0, "-0.25"},
      {"sgl", 1e39, kNumericOverflow, "NULL"},
      {"sgl", 0.5, 0, "0.5"},
      {"cur", 1.23456, 0, "1.2346"},
      {"lng", 2.5, 0, "2"},
      {"lng", 3.5, 0, "4"},
      {"lng", "42", 0, "42"},
      {"lng", 3e9, kNumericOverflow, "NULL"},
      {"small", std::int16_t{0}, 0, "0"},
      {"small", 32767.0, 0, "32767"},
      {"small", 32768.0, kNumericOverflow, "NULL"},
      {"small", "x", kConversionError, "NULL"},
      {"byt", 255.0, 0, "255"},
      {"byt", -1.0, kNumericOverflow, "NULL"},
      // DATETIME: a date, or a text the date parser reads; kept as ISO text.
      {"dt", host::Date{1998, 3, 5}, 0, "'1998-03-05 00:00:00'"},
      {"dt", "03/05/1998", 0, "'1998-03-05 00:00:00'"},
      {"dt", "  12/31/1999  ", 0, "'1999-12-31 00:00:00'"},
      {"dt", 35859.5, 0, "'1998-03-05 12:00:00'"},
      {"dt", "13/45/1998", kConversionError, "NULL"},
      {"dt", "", kConversionError, "NULL"},
      {"dt", host::Date{1999, 2, 29}, kConversionError, "NULL"},
      // YESNO: a number or a truth value.
      {"yn", true, 0, "1"},
      {"yn", 0.0, 0, "0"},
      {"yn", "Yes", 0, "1"},
      {"yn", "maybe", kConversionError, "NULL"},
      // A column without a declared type keeps what it is given.
      {"anything", "x", 0, "'x'"},
      {"anything", 2.0, 0, "2.0"},
      // Null is taken by every column (NOT NULL is checked at Update).
      {"dbl", Null{}, 0, "NULL"},
  };
  return kCases;
}

TEST(ValueCoercionTest, EachColumnTypeConvertsOrRefusesAsJetDoes) {
  TempDir dir;
  const std::string path = dir.File("t.db");
  MakeDatabase(path, kTable);
  auto database = testing::AdminWorkspace()->OpenDatabase(path).value();
  auto recordset = database->CreateQueryDef("", "select * from t").value()->OpenRecordset().value();

  for (const Case& c : Cases()) {
    SCOPED_TRACE(std::string(c.column) + " <- case " + std::to_string(&c - Cases().data()));
    ASSERT_TRUE(recordset->AddNew().ok());
    Field& field = recordset->Fields().Item(std::string_view(c.column)).value();
    const Status status = field.SetValue(c.value);
    EXPECT_EQ(status.number(), c.error) << status.ToString();
    ASSERT_TRUE(recordset->Update().ok());
    ASSERT_TRUE(database->Flush().ok());
    if (c.stored != nullptr) {
      Peek peek(path);
      EXPECT_EQ(peek.Text(std::string("SELECT quote(") + c.column +
                          ") FROM t ORDER BY rowid DESC LIMIT 1"),
                c.stored);
    }
  }
}

TEST(ValueCoercionTest, ARefusedValueLeavesTheColumnAsItWas) {
  TempDir dir;
  const std::string path = dir.File("t.db");
  MakeDatabase(path, kTable);
  auto database = testing::AdminWorkspace()->OpenDatabase(path).value();
  auto recordset = database->CreateQueryDef("", "select * from t").value()->OpenRecordset().value();
  ASSERT_TRUE(recordset->AddNew().ok());
  Field& text = recordset->Fields().Item(0).value();
  ASSERT_TRUE(text.SetValue("abc").ok());
  EXPECT_EQ(text.SetValue("toolong").number(), kFieldTooSmall);
  Field& date = recordset->Fields().Item(8).value();
  ASSERT_TRUE(date.SetValue("03/15/1998").ok());
  EXPECT_EQ(date.SetValue("no date").number(), kConversionError);

  EXPECT_EQ(std::get<std::string>(text.GetValue().value()), "abc");
  EXPECT_EQ(std::get<host::Date>(date.GetValue().value()), (host::Date{1998, 3, 15}));
}

TEST(ValueCoercionTest, GetValueGivesTheColumnsOwnType) {
  TempDir dir;
  const std::string path = dir.File("t.db");
  MakeDatabase(path, kTable);
  auto database = testing::AdminWorkspace()->OpenDatabase(path).value();
  auto recordset = database->CreateQueryDef("", "select * from t").value()->OpenRecordset().value();
  ASSERT_TRUE(recordset->AddNew().ok());
  auto& fields = recordset->Fields();
  ASSERT_TRUE(fields.Item("txt")->SetValue(7.0).ok());
  ASSERT_TRUE(fields.Item("dbl")->SetValue("2.5").ok());
  ASSERT_TRUE(fields.Item("small")->SetValue(4.0).ok());
  ASSERT_TRUE(fields.Item("lng")->SetValue("70000").ok());
  ASSERT_TRUE(fields.Item("dt")->SetValue("03/05/1998").ok());
  ASSERT_TRUE(fields.Item("yn")->SetValue(-1.0).ok());

  EXPECT_EQ(fields.Item("txt")->GetValue().value(), Value(std::string("7")));
  EXPECT_EQ(fields.Item("dbl")->GetValue().value(), Value(2.5));
  EXPECT_EQ(fields.Item("small")->GetValue().value(), Value(std::int16_t{4}));
  EXPECT_EQ(fields.Item("lng")->GetValue().value(), Value(std::int32_t{70000}));
  EXPECT_EQ(fields.Item("dt")->GetValue().value(), Value(host::Date{1998, 3, 5}));
  EXPECT_EQ(fields.Item("yn")->GetValue().value(), Value(true));
  EXPECT_EQ(fields.Item("memo")->GetValue().value(), Value(Null{}));
}

// A date column reads back as the date its text names, with the time of day checked and
// dropped; a default text that names no date (or no valid time) is no date.
TEST(ValueCoercionTest, ADateColumnReadsBackItsDate) {
  struct Case {
    const char* initial;  // the column's DEFAULT, kept as text when it is no date
    int error;
    host::Date date;
  };
  const Case cases[] = {
      {"'1998-03-05 00:00:00'", 0, {1998, 3, 5}},
      {"'1998-03-05 23:59:59'", 0, {1998, 3, 5}},
      {"'0100-01-01 00:00:00'", 0, {100, 1, 1}},
      {"'2000-02-29 12:00:00'", 0, {2000, 2, 29}},
      {"'03/05/1998'", 0, {1998, 3, 5}},
      {"'1998-03-05 24:00:00'", kConversionError, {}},
      {"'1998-03-05 23:60:00'", kConversionError, {}},
      {"'1998-03-05 23:00:60'", kConversionError, {}},
      {"'1999-02-29 00:00:00'", kConversionError, {}},
      {"'0099-12-31 00:00:00'", kConversionError, {}},
      {"'1998-03-05T00:00:00'", kConversionError, {}},
      {"'1998-3-05 00:00:00 '", 0, {1998, 3, 5}},
      {"'soon'", kConversionError, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.initial);
    TempDir dir;
    const std::string path = dir.File("t.db");
    MakeDatabase(path, std::string("CREATE TABLE t (dt DATETIME DEFAULT ") + c.initial + ")");
    auto database = testing::AdminWorkspace()->OpenDatabase(path).value();
    auto recordset =
        database->CreateQueryDef("", "select * from t").value()->OpenRecordset().value();
    ASSERT_TRUE(recordset->AddNew().ok());
    const Result<Value> value = recordset->Fields().Item(0)->GetValue();
    EXPECT_EQ(value.status().number(), c.error) << value.status().ToString();
    if (c.error == 0 && value.ok()) {
      EXPECT_EQ(value.value(), Value(c.date));
    }
  }
}

}  // namespace
}  // namespace wl::dao
