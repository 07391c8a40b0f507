// The review window over a store: its lists as table models (rows read a page at a time,
// filtered by table, sorted by a heading), the account and the database it names, and a list
// saved as CSV as shown.
#include "forms/review_window.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../cli/cli_test_support.h"
#include "forms/review_model.h"

namespace wl::forms {
namespace {

using review::ReviewCell;
using review::ReviewList;

QString Cell(const QAbstractItemModel& model, int row, int column, int role = Qt::DisplayRole) {
  return model.data(model.index(row, column), role).toString();
}

// Unmatched records of two tables: key, position and fields one to a line.
std::unique_ptr<review::ReviewStore> UnmatchedStore(int rows) {
  auto store = std::make_unique<review::ReviewStore>();
  for (int i = 0; i < rows; ++i) {
    const std::vector<ReviewCell> cells = {
        std::string(i % 4 == 0 ? "images" : "parts"), "Car #" + std::to_string(i),
        std::int64_t{(i * 37) % rows}, std::string("no event of that date"),
        "VehicleKey: Car #" + std::to_string(i) + "\nEventDate: 13/45/1999"};
    store->Add(ReviewList::kUnmatched, cells);
  }
  return store;
}

TEST(ReviewModelTest, RowsAreReadFromTheStoreFilteredAndSorted) {
  constexpr int kRows = 2000;  // ten pages of the model
  const auto store = UnmatchedStore(kRows);
  ReviewModel model(*store, ReviewList::kUnmatched);
  EXPECT_EQ(model.rowCount(), kRows);
  EXPECT_EQ(model.columnCount(), 5);
  EXPECT_EQ(model.headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), "Reason");
  // A row of each page, in the order added; a cell's lines shown as one, in full in the tip.
  for (const int row : {0, 199, 200, 777, kRows - 1})
    EXPECT_EQ(Cell(model, row, 1), QStringLiteral("Car #%1").arg(row));
  EXPECT_EQ(Cell(model, 5, 4), "VehicleKey: Car #5; EventDate: 13/45/1999");
  EXPECT_EQ(Cell(model, 5, 4, Qt::ToolTipRole), "VehicleKey: Car #5\nEventDate: 13/45/1999");
  EXPECT_EQ(model.RowTexts(5).at(2), std::to_string((5 * 37) % kRows));

  // Every row read in turn, as a view scrolled to the end reads them: the model holds a few
  // pages, never the list.
  for (int row = 0; row < kRows; ++row)
    ASSERT_EQ(Cell(model, row, 1), QStringLiteral("Car #%1").arg(row));
  EXPECT_LE(model.RowsHeld(), ReviewModel::kPagesKept * ReviewModel::kPageRows);
  EXPECT_LT(model.RowsHeld(), static_cast<std::size_t>(kRows));

  // Sorted by the position, as numbers, both ways.
  model.sort(2, Qt::AscendingOrder);
  for (const int row : {0, 9, 10, 500, kRows - 1})
    EXPECT_EQ(Cell(model, row, 2).toInt(), row);
  model.sort(2, Qt::DescendingOrder);
  EXPECT_EQ(Cell(model, 0, 2).toInt(), kRows - 1);
  EXPECT_EQ(Cell(model, kRows - 1, 2).toInt(), 0);

  // One table, still sorted.
  model.SetTable("images");
  EXPECT_EQ(model.rowCount(), kRows / 4);
  for (int row = 0; row < model.rowCount(); row += 50)
    EXPECT_EQ(Cell(model, row, 0), "images");
  EXPECT_GT(Cell(model, 0, 2).toInt(), Cell(model, 1, 2).toInt());
  model.SetTable("vehicle");
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_FALSE(model.data(model.index(0, 0), Qt::DisplayRole).isValid());
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ReviewWindowTest, ShowsTheDatabaseTheAccountAndSavesAListAsShown) {
  review::RunReview run;
  run.database = "/data/Wrenlog.DB";
  run.accounted = true;
  run.tables[1].oldRecords = 539;
  run.tables[1].account = {536, 0, 3, 0, 0};
  run.store = UnmatchedStore(8);
  const std::vector<ReviewCell> supplied = {std::string("vehicle"),     std::string("MAKE"),
                                            std::string("Ford, \"T\""), std::string("date"),
                                            std::string("00/00/0000"),  std::monostate{}};
  run.store->Add(ReviewList::kSupplied, supplied);
  ReviewWindow window(std::move(run));

  EXPECT_EQ(window.databaseName->text(), "Database: /data/Wrenlog.DB");
  EXPECT_EQ(window.account->item(1, 0)->text(), "maintenance");
  EXPECT_EQ(window.account->item(1, 1)->text(), "539");
  EXPECT_EQ(window.account->item(1, 2)->text(), "536");
  EXPECT_EQ(window.account->item(1, 4)->text(), "3");
  EXPECT_EQ(window.tabs->tabText(1), "Unmatched records (8)");
  EXPECT_EQ(window.tabs->tabText(3), "Supplied values (1)");
  EXPECT_EQ(window.tabs->currentIndex(), 1);  // the first list with rows

  // The filter is every list's; the saved file is the list as its tab shows it.
  window.tableFilter->setCurrentIndex(window.tableFilter->findText("images"));
  EXPECT_EQ(window.Model(ReviewList::kUnmatched).rowCount(), 2);
  EXPECT_EQ(window.Model(ReviewList::kSupplied).rowCount(), 0);
  auto* view = qobject_cast<QTableView*>(window.tabs->currentWidget());
  ASSERT_NE(view, nullptr);
  view->sortByColumn(1, Qt::DescendingOrder);
  view->selectRow(0);
  EXPECT_EQ(window.details->toPlainText().toStdString(),
            "Table: images\nKey: Car #4\nPosition: 4\nReason: no event of that date\n"
            "Old record:\n  VehicleKey: Car #4\n  EventDate: 13/45/1999\n");
  cli::testing::TempDir dir;
  const std::string path = dir / "unmatched.csv";
  ASSERT_TRUE(window.SaveCurrentList(QString::fromStdString(path)));
  EXPECT_EQ(ReadFile(path),
            "Table,Key,Position,Reason,Old record\r\n"
            "images,Car #4,4,no event of that date,\"VehicleKey: Car #4\nEventDate: "
            "13/45/1999\"\r\n"
            "images,Car #0,0,no event of that date,\"VehicleKey: Car #0\nEventDate: "
            "13/45/1999\"\r\n");

  window.tableFilter->setCurrentIndex(0);  // all tables
  window.tabs->setCurrentIndex(static_cast<int>(ReviewList::kSupplied));
  ASSERT_TRUE(window.SaveCurrentList(QString::fromStdString(path)));
  EXPECT_EQ(ReadFile(path),
            "Table,Column,Key,Rule,Old,New\r\n"
            "vehicle,MAKE,\"Ford, \"\"T\"\"\",date,00/00/0000,\r\n");
}

}  // namespace
}  // namespace wl::forms
