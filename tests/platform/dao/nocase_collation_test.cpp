// The layer's NOCASE against SQLite's own: the same order and the same equal texts, so that an
// index written through the layer is one SQLite itself reads, and keys refused stay refused.

#include "platform/dao/nocase_collation.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "platform/dao/query_def.h"
#include "platform/dao/recordset.h"
#include "tests/platform/dao/dao_test_support.h"

namespace wl::dao {
namespace {

using testing::Peek;
using testing::TempDir;

int Sign(int value) {
  return (value > 0) - (value < 0);
}

// SQLite's own NOCASE on a connection that never saw the layer's.
class BuiltInNoCase {
 public:
  BuiltInNoCase() {
    sqlite3_open(":memory:", &db_);
    sqlite3_prepare_v2(db_, "SELECT (?1 > ?2 COLLATE NOCASE) - (?1 < ?2 COLLATE NOCASE)", -1,
                       &compare_, nullptr);
  }
  ~BuiltInNoCase() {
    sqlite3_finalize(compare_);
    sqlite3_close(db_);
  }
  int Compare(const std::string& a, const std::string& b) {
    sqlite3_bind_text(compare_, 1, a.data(), static_cast<int>(a.size()), SQLITE_STATIC);
    sqlite3_bind_text(compare_, 2, b.data(), static_cast<int>(b.size()), SQLITE_STATIC);
    sqlite3_step(compare_);
    const int sign = sqlite3_column_int(compare_, 0);
    sqlite3_reset(compare_);
    return sign;
  }

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* compare_ = nullptr;
};

void ExpectSameOrder(BuiltInNoCase& builtIn, const std::vector<std::string>& texts) {
  for (const std::string& a : texts) {
    for (const std::string& b : texts) {
      ASSERT_EQ(Sign(CompareNoCase(static_cast<int>(a.size()), a.data(), static_cast<int>(b.size()),
                                   b.data())),
                builtIn.Compare(a, b))
          << "'" << a << "' against '" << b << "'";
    }
  }
}

TEST(NoCaseCollationTest, OrdersAndEqualsAsSqlitesOwn) {
  using namespace std::string_literals;
  BuiltInNoCase builtIn;
  ExpectSameOrder(builtIn, {
                               ""s,
                               "a"s,
                               "A"s,
                               "Chevrolet Silve #00010"s,
                               "CHEVROLET SILVE #00010"s,
                               "chevrolet silve #00011"s,
                               "Chevrolet Silve #0001"s,
                               "Chevrolet Silve #00010 "s,
                               "Ford F-150 #00002"s,
                               "_underscore"s,  // between the upper and the lower case letters
                               "[bracket"s,
                               "`grave"s,
                               "{brace"s,
                               "\xc3\xa9t\xc3\xa9"s,  // no letters beyond ASCII are folded
                               "\xc3\x89T\xc3\x89"s,
                               "\xe9t\xe9"s,
                               "12345678abcdefgh"s,
                               "12345678ABCDEFGH"s,
                               "12345678ABCDEFGHi"s,
                               "12345678\0ABCDEFG"s,  // after a NUL nothing more is compared
                               "12345678\0abcdefx"s,
                               "12345678\0"s,
                               "\0"s,
                               "\0\0"s,
                               "abcdefgh\0"s,
                               "12345678abcDEF"s,  // the case differs in the last bytes only
                               "12345678ABCdef"s,
                               "12345678ABCdeg"s,
                               "12345678ab\0cd"s,  // a NUL among the last bytes
                               "12345678ab\0ce"s,
                               "12345678ab\0"s,
                               // Case and real differences in later words, a NUL after one.
                               "ABCDEFGHIJKLMNOPQRSTUVWX"s,
                               "abcdefghijklmnopqrstuvwx"s,
                               "abcdefghijklmnopqrstuvwy"s,
                               "abcdefghIJKLMNOPqrstuvwa"s,
                               "abcdefghIJKLMNOPqrst\0vwx"s,
                               "abcdefghIJKLMNOPqrst\0vwy"s,
                               "abcdefgHijklmnop"s,
                               "abcdefgIijklmnop"s,
                               "Abcdefgh"s,
                               "Bbcdefgh"s,
                               // Short texts, read in two halves that may overlap.
                               "0000123"s,
                               "0000124"s,
                               "000012"s,
                               "00A0123"s,
                               "00a0123"s,
                               "000\0123"s,
                               "000\0124"s,
                               "1234"s,
                               "123\0"s,
                               "abcd"s,
                               "ABCE"s,
                               "abc"s,
                           });
}

TEST(NoCaseCollationTest, OrdersAndEqualsAsSqlitesOwnOnRandomTexts) {
  BuiltInNoCase builtIn;
  // Few symbols, so that long equal beginnings, case pairs and NULs are common.
  const std::string alphabet("aAzZ@[`{ 0\0\xff", 12);
  std::mt19937 random(24);
  std::vector<std::string> texts;
  for (int i = 0; i < 300; ++i) {
    std::string text(std::uniform_int_distribution<int>(0, 20)(random), 'a');
    for (char& c : text)
      c = alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(random)];
    texts.push_back(text);
    // Its twin with the case of one letter turned, which must compare equal.
    if (!text.empty()) text[0] = static_cast<char>(text[0] ^ (std::isalpha(text[0]) ? 0x20 : 0));
    texts.push_back(text);
  }
  ExpectSameOrder(builtIn, texts);
}

// An index written through the layer is sound to SQLite's own comparison, and a key that
// differs only in case is still refused.
TEST(NoCaseCollationTest, AnIndexWrittenThroughTheLayerIsSoundToSqlite) {
  TempDir dir;
  const std::string path = dir.File("t.db");
  testing::MakeDatabase(path, "CREATE TABLE t (k TEXT(24) NOT NULL COLLATE NOCASE UNIQUE)");
  {
    auto database = testing::AdminWorkspace()->OpenDatabase(path).value();
    auto rows = database->CreateQueryDef("", "select * from t").value()->OpenRecordset().value();
    int refused = 0;
    for (int i = 0; i < 2000; ++i) {
      std::string key = "Vehicle Key #" + std::to_string(i % 1500);
      if (i % 3 == 0) key[0] = 'v';
      ASSERT_TRUE(rows->AddNew().ok());
      ASSERT_TRUE(rows->Fields().Item(0)->SetValue(key).ok());
      if (!rows->Update().ok()) ++refused;
    }
    EXPECT_EQ(refused, 500);
  }
  Peek peek(path);
  EXPECT_EQ(peek.Text("PRAGMA integrity_check"), "ok");
  EXPECT_EQ(peek.Text("SELECT count(*) FROM t WHERE k = 'VEHICLE KEY #77'"), "1");
}

}  // namespace
}  // namespace wl::dao
