// The review's lists: rows read a page at a time, filtered by table, sorted by a column, and
// saved as CSV byte for byte.
#include "review/review_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../cli/cli_test_support.h"

namespace wl::review {
namespace {

using cli::testing::TempDir;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void AddSupplied(ReviewStore& store, std::string table, std::string column, std::string key,
                 std::string old, std::string stored) {
  const std::vector<ReviewCell> cells = {std::move(table), std::move(column),
                                         std::move(key),   std::string("number"),
                                         std::move(old),   std::move(stored)};
  store.Add(ReviewList::kSupplied, cells);
}

// Column 2 (records) of the files not reached holds numbers: 9 sorts before 10.
void AddNotReached(ReviewStore& store, std::string table, std::string file, std::int64_t count) {
  const std::vector<ReviewCell> cells = {std::move(table),      std::move(file), count,
                                         std::monostate{},      std::int64_t{2}, std::int64_t{12},
                                         std::string("damaged")};
  store.Add(ReviewList::kNotReached, cells);
}

std::vector<std::string> Column(const std::vector<std::vector<std::string>>& rows, int column) {
  std::vector<std::string> cells;
  for (const auto& row : rows)
    cells.push_back(row.at(static_cast<std::size_t>(column)));
  return cells;
}

TEST(ReviewStoreTest, ListsAreFilteredByTableAndSortedByAColumn) {
  ReviewStore store;
  AddNotReached(store, "parts", "WL03.TBL", 10);
  AddNotReached(store, "maintenance", "WL02.TBL", 9);
  AddNotReached(store, "parts", "WL03.TBL", 100);
  AddNotReached(store, "images", "WL04.TBL", 9);
  ASSERT_TRUE(store.status().ok()) << store.status().ToString();

  struct Case {
    ReviewView view;
    std::vector<std::string> records;  // column 2, in the order read
  };
  const std::vector<Case> cases = {
      {{}, {"10", "9", "100", "9"}},              // as added
      {{"", 2, false}, {"9", "9", "10", "100"}},  // as numbers, ties as added
      {{"", 2, true}, {"100", "10", "9", "9"}},   // descending
      {{"parts", -1, false}, {"10", "100"}},      // one table
      {{"parts", 2, true}, {"100", "10"}},        // one table, sorted
      {{"", 0, false}, {"9", "9", "10", "100"}},  // by table name
      {{"vehicle", -1, false}, {}},               // a table with nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.view.table + " by " + std::to_string(c.view.sortColumn));
    EXPECT_EQ(store.Count(ReviewList::kNotReached, c.view),
              static_cast<std::int64_t>(c.records.size()));
    EXPECT_EQ(Column(store.Rows(ReviewList::kNotReached, c.view, 0, 100), 2), c.records);
  }
  // The other lists are empty; a cell added as nothing reads as an empty text.
  EXPECT_EQ(store.Count(ReviewList::kSupplied, {}), 0);
  EXPECT_EQ(store.Rows(ReviewList::kNotReached, {}, 0, 1).at(0).at(3), "");
}

// A page is a stretch of the whole sorted view: pages read one after another give the view.
TEST(ReviewStoreTest, PagesReadInTurnGiveTheWholeView) {
  ReviewStore store;
  constexpr int kRows = 2500;
  for (int i = 0; i < kRows; ++i) {
    AddSupplied(store, i % 3 == 0 ? "vehicle" : "parts", "ODOMETER", "K" + std::to_string(i),
                std::to_string((i * 7919) % kRows), "0");
  }
  const ReviewView view{"parts", 4, true};
  const std::vector<std::vector<std::string>> whole =
      store.Rows(ReviewList::kSupplied, view, 0, kRows);
  ASSERT_EQ(static_cast<std::int64_t>(whole.size()), store.Count(ReviewList::kSupplied, view));
  EXPECT_TRUE(std::is_sorted(whole.begin(), whole.end(), [](const auto& a, const auto& b) {
    return a[4] > b[4];  // texts, descending
  }));
  std::vector<std::vector<std::string>> paged;
  for (std::int64_t offset = 0;; offset += 300) {
    const auto page = store.Rows(ReviewList::kSupplied, view, offset, 300);
    if (page.empty()) break;
    EXPECT_LE(page.size(), 300u);
    paged.insert(paged.end(), page.begin(), page.end());
  }
  EXPECT_EQ(paged, whole);
}

TEST(ReviewStoreTest, ACsvFileQuotesWhatItMustAndEndsLinesWithCrLf) {
  ReviewStore store;
  AddSupplied(store, "vehicle", "MAKE", "Chevrolet Silve #00004", "plain", "plain");
  AddSupplied(store, "parts", "COST", "A, B", "\"$5\"", "0.0");
  AddSupplied(store, "parts", "NOTES", "K", "two\nlines", "cr\rhere");
  AddSupplied(store, "images", "FILE_NAME", "Citroën Façade", "Öl", "");
  TempDir dir;
  const std::string path = dir / "supplied.csv";
  ASSERT_TRUE(store.WriteCsv(ReviewList::kSupplied, {}, path).ok());
  EXPECT_EQ(ReadFile(path),
            "Table,Column,Key,Rule,Old,New\r\n"
            "vehicle,MAKE,Chevrolet Silve #00004,number,plain,plain\r\n"
            "parts,COST,\"A, B\",number,\"\"\"$5\"\"\",0.0\r\n"
            "parts,NOTES,K,number,\"two\nlines\",\"cr\rhere\"\r\n"
            "images,FILE_NAME,Citroën Façade,number,Öl,\r\n");
  // Only the file itself is left: the temporary it was written under is gone.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                          std::filesystem::directory_iterator()),
            1);

  // The view is what is saved: one table, in its order.
  ASSERT_TRUE(store.WriteCsv(ReviewList::kSupplied, {"parts", 4, true}, path).ok());
  EXPECT_EQ(ReadFile(path),
            "Table,Column,Key,Rule,Old,New\r\n"
            "parts,NOTES,K,number,\"two\nlines\",\"cr\rhere\"\r\n"
            "parts,COST,\"A, B\",number,\"\"\"$5\"\"\",0.0\r\n");
}

TEST(ReviewStoreTest, ACsvFileThatCannotBeWrittenSaysWhyAndLeavesTheOldOneAsItWas) {
  ReviewStore store;
  AddSupplied(store, "vehicle", "MAKE", "K", "a", "b");
  TempDir dir;
  const std::string path = dir / "kept.csv";
  std::ofstream(path) << "before";
  // A folder that does not exist, and a name that is a folder.
  for (const std::string& bad : {dir / "missing/x.csv", dir.Path().string()}) {
    const util::Status status = store.WriteCsv(ReviewList::kSupplied, {}, bad);
    EXPECT_FALSE(status.ok()) << bad;
    EXPECT_NE(status.message().find(bad), std::string::npos) << status.message();
  }
  EXPECT_EQ(ReadFile(path), "before");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                          std::filesystem::directory_iterator()),
            1);
}

}  // namespace
}  // namespace wl::review
