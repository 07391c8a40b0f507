#pragma once

#include <QDialog>
#include <array>

#include "review/review_collector.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QTableWidget;

namespace wl::forms {

class ReviewModel;

// What a finished run left to review, in a window of its own: the database it wrote, the
// account of every table's old records, and one tab per list (refused rows, unmatched
// records, files with records not reached, values supplied by the rules), each sortable by a
// click on a heading, filtered by table, with the selected row's cells in full below it, and
// savable as a CSV file.
class ReviewWindow : public QDialog {
  Q_OBJECT

 public:
  explicit ReviewWindow(review::RunReview review, QWidget* parent = nullptr);
  ~ReviewWindow() override;

  // The lists' models, in the order of the tabs.
  ReviewModel& Model(review::ReviewList list) { return *models_[static_cast<std::size_t>(list)]; }
  QTabWidget* tabs = nullptr;
  QComboBox* tableFilter = nullptr;
  QPushButton* saveCsv = nullptr;
  QPushButton* closeButton = nullptr;
  QTableWidget* account = nullptr;
  QLabel* databaseName = nullptr;
  QPlainTextEdit* details = nullptr;

  // Saves the list of the current tab, as filtered and sorted, to `path`; a failure is shown
  // in a box. Answers whether it was saved.
  bool SaveCurrentList(const QString& path);

 private:
  void ShowDetails();
  void FitScreen();

  review::RunReview review_;
  std::array<ReviewModel*, review::kReviewListCount> models_{};
  std::array<QTableView*, review::kReviewListCount> views_{};
};

// The file name a list is offered to be saved under.
QString CsvFileName(review::ReviewList list);

}  // namespace wl::forms
