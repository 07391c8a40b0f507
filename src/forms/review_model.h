#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "review/review_store.h"

namespace wl::forms {

// One review list as a table view shows it: rows read from the store a page at a time when
// first shown, and only the last few pages kept, so a list of millions of rows costs the view
// a few hundred rows of memory. Sorting (a click on a heading) and the table filter are done by
// the store.
//
// REQUIRES: the store outlives the model.
class ReviewModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  ReviewModel(review::ReviewStore& store, review::ReviewList list, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  void sort(int column, Qt::SortOrder order) override;

  // Shows only the rows of one table (empty: every table).
  void SetTable(const std::string& table);
  const review::ReviewView& View() const { return view_; }
  review::ReviewList List() const { return list_; }
  // The cells of one row as the store holds them (an old record's fields one to a line).
  std::vector<std::string> RowTexts(int row) const;

  // The rows read from the store and kept: never more than kPagesKept pages.
  std::size_t RowsHeld() const;

  // Rows read in one go, and pages kept.
  static constexpr int kPageRows = 200;
  static constexpr std::size_t kPagesKept = 8;

 private:
  void Reload();
  const std::vector<std::string>* Row(int row) const;

  review::ReviewStore& store_;
  review::ReviewList list_;
  review::ReviewView view_;
  int rows_ = 0;
  // The pages read last, the latest at the back.
  mutable std::deque<std::pair<std::int64_t, std::vector<std::vector<std::string>>>> pages_;
};

}  // namespace wl::forms
