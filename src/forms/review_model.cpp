/*
 * Serves one review list to a Qt table view, reading its rows from the review store only when they
 * are asked for. Reload resets the model: it drops every kept page and takes the row count from
 * the store under the current view, which holds the sort column, the direction and the table
 * filter. sort and SetTable change that view and reload under an hourglass. Row maps a row to a
 * page of kPageRows rows, reads that page if it is not kept, and keeps at most kPagesKept pages.
 */
#include "forms/review_model.h"

#include <QCursor>
#include <QGuiApplication>
#include <algorithm>
#include <limits>

namespace wl::forms {
namespace {

// The hourglass while a long list is sorted or filtered: the first sort by a column indexes it.
class BusyPointer {
 public:
  // The override is pushed in the constructor and popped in the destructor, so the hourglass lasts
  // exactly as long as the scope that holds it.
  BusyPointer() { QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
  ~BusyPointer() { QGuiApplication::restoreOverrideCursor(); }
  BusyPointer(const BusyPointer&) = delete;
  BusyPointer& operator=(const BusyPointer&) = delete;
};

}  // namespace

ReviewModel::ReviewModel(review::ReviewStore& store, review::ReviewList list, QObject* parent)
    : QAbstractTableModel(parent), store_(store), list_(list) {
  Reload();
}

void ReviewModel::Reload() {
  // The pages are cleared between the begin and end of the reset, so rows read in the old order or
  // filter never serve the new one.
  beginResetModel();
  pages_.clear();
  // A view has room for as many rows as an int counts; a list longer than that is cut there
  // (its CSV file still holds every row).
  rows_ = static_cast<int>(
      std::min<std::int64_t>(store_.Count(list_, view_), std::numeric_limits<int>::max()));
  endResetModel();
}

int ReviewModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : rows_;
}

int ReviewModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(review::ReviewColumns(list_).size());
}

const std::vector<std::string>* ReviewModel::Row(int row) const {
  if (row < 0 || row >= rows_) return nullptr;
  // Example: row 450 lies in page 2 (450 / 200) at offset 50, and a miss asks the store for rows
  // 400 to 599.
  const std::int64_t page = row / kPageRows;
  auto found = std::find_if(pages_.begin(), pages_.end(),
                            [page](const auto& kept) { return kept.first == page; });
  if (found == pages_.end()) {
    // A full deque drops its front, the page read earliest. A page that is found again is not
    // moved, so eviction follows the order of reading, not of use.
    if (pages_.size() >= kPagesKept) pages_.pop_front();
    pages_.emplace_back(page, store_.Rows(list_, view_, page * kPageRows, kPageRows));
    found = std::prev(pages_.end());
  }
  const auto& rows = found->second;
  const std::size_t at = static_cast<std::size_t>(row % kPageRows);
  // A page shorter than kPageRows gives nullptr past its end, and data then returns an empty
  // value.
  return at < rows.size() ? &rows[at] : nullptr;
}

std::size_t ReviewModel::RowsHeld() const {
  std::size_t rows = 0;
  for (const auto& page : pages_)
    rows += page.second.size();
  return rows;
}

// A copy is returned because a later read can evict the page that the pointer from Row points
// into.
std::vector<std::string> ReviewModel::RowTexts(int row) const {
  const std::vector<std::string>* texts = Row(row);
  return texts != nullptr ? *texts : std::vector<std::string>();
}

QVariant ReviewModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (role == Qt::TextAlignmentRole) {
    return review::IsNumberColumn(list_, index.column())
               ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
               : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
  }
  // Only display and tooltip carry text; the tooltip keeps the newlines.
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  const std::vector<std::string>* row = Row(index.row());
  if (row == nullptr || static_cast<std::size_t>(index.column()) >= row->size()) return {};
  QString text = QString::fromStdString((*row)[static_cast<std::size_t>(index.column())]);
  // A cell is one line; the detail pane and the tip show an old record's fields one to a line.
  if (role == Qt::DisplayRole) text.replace(QLatin1Char('\n'), QStringLiteral("; "));
  return text;
}

QVariant ReviewModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Vertical headers and other roles are left to the base class.
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  const auto columns = review::ReviewColumns(list_);
  if (section < 0 || static_cast<std::size_t>(section) >= columns.size()) return {};
  const std::string_view name = columns[static_cast<std::size_t>(section)];
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

void ReviewModel::sort(int column, Qt::SortOrder order) {
  view_.sortColumn = column;
  view_.descending = order == Qt::DescendingOrder;
  const BusyPointer busy;
  Reload();
}

void ReviewModel::SetTable(const std::string& table) {
  view_.table = table;
  const BusyPointer busy;
  Reload();
}

}  // namespace wl::forms
