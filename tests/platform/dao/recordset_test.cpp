// Record sets: the pending row, its defaults, the columns by ordinal, and Update's failures.

#include "platform/dao/recordset.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/dao/query_def.h"
#include "tests/platform/dao/dao_test_support.h"

namespace wl::dao {
namespace {

using testing::MakeDatabase;
using testing::Peek;
using testing::TempDir;

// Each test gets a fresh database file in its own temporary directory; table t has a required,
// case-insensitive unique key k plus columns with and without defaults, and few has two plain
// columns.
class RecordsetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.File("t.db");
    MakeDatabase(path_,
                 "CREATE TABLE t (k TEXT(5) NOT NULL COLLATE NOCASE UNIQUE, v DOUBLE, "
                 "n DOUBLE DEFAULT 0, s TEXT(8) DEFAULT '', d DATETIME);"
                 "CREATE TABLE few (a TEXT(5), b DOUBLE)");
    database_ = testing::AdminWorkspace()->OpenDatabase(path_).value();
  }

  // Opens a dynaset over an unnamed query; a failed step is recorded as a test failure and yields
  // nullptr.
  std::shared_ptr<Recordset> Open(const std::string& sql) {
    auto query = database_->CreateQueryDef("", sql);
    EXPECT_TRUE(query.ok());
    auto recordset = query.value()->OpenRecordset(kOpenDynaset);
    EXPECT_TRUE(recordset.ok()) << recordset.status().ToString();
    return recordset.ok() ? recordset.value() : nullptr;
  }

  // Adds one row with key `key` (none when null) and value `v`; returns Update's status.
  static Status AddRow(Recordset& recordset, const char* key, double v) {
    // A failed AddNew or SetValue is recorded but does not stop the helper; the Update status it
    // returns is what tests compare with kDuplicateKey or kRequiredField.
    EXPECT_TRUE(recordset.AddNew().ok());
    if (key != nullptr) {
      EXPECT_TRUE(recordset.Fields().Item(0)->SetValue(key).ok());
    }
    // Ordinal 1 is v in t, because ordinals follow the table's column order.
    EXPECT_TRUE(recordset.Fields().Item(1)->SetValue(v).ok());
    return recordset.Update();
  }

  TempDir dir_;
  std::string path_;
  std::shared_ptr<Database> database_;
};

TEST_F(RecordsetTest, ARefusedRowLeavesItsNeighboursStored) {
  auto recordset = Open("select * from t");
  ASSERT_TRUE(AddRow(*recordset, "a", 1).ok());
  // "A" collides with "a" because k is declared COLLATE NOCASE UNIQUE.
  EXPECT_EQ(AddRow(*recordset, "A", 2).number(), kDuplicateKey);  // keys ignore letter case
  // With no key set, k stays null, and the NOT NULL rule refuses it at Update.
  EXPECT_EQ(AddRow(*recordset, nullptr, 3).number(), kRequiredField);
  ASSERT_TRUE(AddRow(*recordset, "b", 4).ok());
  // Peek reads the file through its own connection, so rows must be flushed before it can see
  // them.
  ASSERT_TRUE(database_->Flush().ok());

  Peek peek(path_);
  EXPECT_EQ(peek.Text("SELECT group_concat(k || '=' || v, ' ') FROM t"), "a=1.0 b=4.0");
}

TEST_F(RecordsetTest, AddNewStartsAFreshRowAfterARefusedOne) {
  auto recordset = Open("select * from t");
  ASSERT_TRUE(AddRow(*recordset, "a", 1).ok());
  // The refused row held v = 2; the next AddNew must not carry that value over.
  ASSERT_EQ(AddRow(*recordset, "a", 2).number(), kDuplicateKey);
  ASSERT_TRUE(recordset->AddNew().ok());
  ASSERT_TRUE(recordset->Fields().Item(0)->SetValue("c").ok());
  ASSERT_TRUE(recordset->Update().ok());
  ASSERT_TRUE(database_->Flush().ok());

  Peek peek(path_);
  // NULL shows that the fresh pending row starts without the refused row's v.
  EXPECT_EQ(peek.Text("SELECT quote(v) FROM t WHERE k = 'c'"), "NULL");
}

TEST_F(RecordsetTest, ARefusedRowDoesNotKeepTheFileLockedForOtherWriters) {
  auto recordset = Open("select * from t");
  ASSERT_TRUE(AddRow(*recordset, "a", 1).ok());
  // Flushing first means that the only write still open afterwards could be the refused row's.
  ASSERT_TRUE(database_->Flush().ok());
  // The refused row opens a write transaction that stores nothing; it must end all the same.
  ASSERT_EQ(AddRow(*recordset, "a", 2).number(), kDuplicateKey);

  Peek other(path_);
  other.WaitForLocks(3000);
  // Even an insert into another table needs the file's write lock, so success here shows that the
  // refused row's transaction ended.
  EXPECT_EQ(other.Exec("INSERT INTO few VALUES ('x', 1)"), SQLITE_OK);
}

TEST_F(RecordsetTest, ColumnsNeverSetTakeTheirDefaults) {
  auto recordset = Open("select * from t");
  ASSERT_TRUE(recordset->AddNew().ok());
  // Before any SetValue, the pending row already shows the defaults: n reads 0.0, s an empty text,
  // and d, which has no default, null.
  EXPECT_EQ(recordset->Fields().Item(2)->GetValue().value(), Value(0.0));
  EXPECT_EQ(recordset->Fields().Item(3)->GetValue().value(), Value(std::string()));
  EXPECT_EQ(recordset->Fields().Item(4)->GetValue().value(), Value(Null{}));
  ASSERT_TRUE(recordset->Fields().Item(0)->SetValue("a").ok());
  ASSERT_TRUE(recordset->Update().ok());
  ASSERT_TRUE(database_->Flush().ok());

  Peek peek(path_);
  // quote() gives 0.0 for a real, '' for an empty text and NULL for null.
  EXPECT_EQ(peek.Text("SELECT quote(n) || quote(s) || quote(d) FROM t"), "0.0''NULL");
}

TEST_F(RecordsetTest, FieldsFollowTheTablesOrderWhateverTheQueryOrdersBy) {
  // ORDER BY reorders rows, not columns; ordinals still follow k, v, n, s, d.
  auto recordset = Open("select * from t order by v");
  ASSERT_EQ(recordset->Fields().Count(), 5);
  EXPECT_EQ(recordset->Fields().Item(0)->Name(), "k");
  EXPECT_EQ(recordset->Fields().Item(4)->Name(), "d");
  EXPECT_EQ(recordset->Fields().Item(0)->Type(), FieldType::kText);
  EXPECT_EQ(recordset->Fields().Item(0)->Size(), 5);
  EXPECT_EQ(recordset->Fields().Item(4)->Type(), FieldType::kDateTime);
  // Lookup by name ignores case: "V" finds v at ordinal 1.
  EXPECT_EQ(recordset->Fields().Item("V")->Ordinal(), 1);
}

TEST_F(RecordsetTest, AnOrdinalWithoutAColumnFailsAndTheRowIsStoredWithTheOthers) {
  auto recordset = Open("select * from few");
  ASSERT_TRUE(recordset->AddNew().ok());
  // few has two columns, so ordinals 0 and 1 exist, while 2 and 3 must fail with kItemNotFound.
  for (int ordinal = 0; ordinal < 4; ++ordinal) {
    auto field = recordset->Fields().Item(ordinal);
    if (ordinal < 2) {
      ASSERT_TRUE(field.ok());
      EXPECT_TRUE(field->SetValue("1").ok());
    } else {
      EXPECT_EQ(field.status().number(), kItemNotFound);
    }
  }
  // A negative ordinal and an unknown name fail the same way, and the failed lookups leave the
  // pending row storable.
  EXPECT_EQ(recordset->Fields().Item(-1).status().number(), kItemNotFound);
  EXPECT_EQ(recordset->Fields().Item("nope").status().number(), kItemNotFound);
  ASSERT_TRUE(recordset->Update().ok());
  ASSERT_TRUE(database_->Flush().ok());

  Peek peek(path_);
  EXPECT_EQ(peek.Text("SELECT quote(a) || quote(b) FROM few"), "'1'1.0");
}

TEST_F(RecordsetTest, ThePendingRowIsNeededForValuesAndUpdate) {
  auto recordset = Open("select * from t");
  // Without a pending row, Update and SetValue answer kUpdateWithoutAddNew, but GetValue answers
  // kNoCurrentRecord.
  EXPECT_EQ(recordset->Update().number(), kUpdateWithoutAddNew);
  EXPECT_EQ(recordset->Fields().Item(0)->SetValue("a").number(), kUpdateWithoutAddNew);
  EXPECT_EQ(recordset->Fields().Item(0)->GetValue().status().number(), kNoCurrentRecord);
  ASSERT_TRUE(AddRow(*recordset, "a", 1).ok());
  // A successful Update ends the pending row, so another Update needs another AddNew.
  EXPECT_EQ(recordset->Update().number(), kUpdateWithoutAddNew);  // the row was stored
}

TEST_F(RecordsetTest, QueriesThatCannotGiveAnUpdatableDynasetFail) {
  struct Case {
    const char* sql;
    int type;
    int error;
  };
  // Each failure comes from OpenRecordset, not CreateQueryDef: an unknown ORDER BY name counts as
  // a missing parameter, a computed column makes the set read-only, and a snapshot type is an
  // invalid argument.
  const Case cases[] = {
      {"select * from missing", kOpenDynaset, kTableNotFound},
      {"select * from t order by NOPE", kOpenDynaset, kTooFewParameters},
      {"select k, v + 1 from t", kOpenDynaset, kReadOnly},
      {"select * from t; delete from t", kOpenDynaset, kSyntaxError},
      {"selec * from t", kOpenDynaset, kSyntaxError},
      {"select * from t", kOpenSnapshot, kInvalidArgument},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    auto query = database_->CreateQueryDef("", c.sql);
    ASSERT_TRUE(query.ok());
    EXPECT_EQ(query.value()->OpenRecordset(c.type).status().number(), c.error);
  }
  // A named query asks to be kept, and CreateQueryDef refuses that with kNotSupported.
  EXPECT_EQ(database_->CreateQueryDef("kept", "select * from t").status().number(), kNotSupported);
}

}  // namespace
}  // namespace wl::dao
