/*
 * Shows the review of a finished conversion. It names the database, gives a per-table account of
 * the old records and their outcomes, and has one tab per review list, each a table view over its
 * own ReviewModel. Tab index l is ReviewList value l; the CSV save and the detail pane rely on
 * that. The table filter passes the chosen table name (empty for all) to every model. Saving
 * writes the current tab's list with that model's view, so the CSV follows the shown sort and
 * filter.
 */
#include "forms/review_window.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "forms/review_model.h"
#include "util/table.h"

namespace wl::forms {
namespace {

using review::ReviewList;

QString Text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Example: "Refused rows (12)" for a list of 12 rows.
QString TabTitle(ReviewList list, std::int64_t rows) {
  QString title;
  switch (list) {
    case ReviewList::kRefused:
      title = QStringLiteral("Refused rows");
      break;
    case ReviewList::kUnmatched:
      title = QStringLiteral("Unmatched records");
      break;
    case ReviewList::kNotReached:
      title = QStringLiteral("Records not reached");
      break;
    case ReviewList::kSupplied:
      title = QStringLiteral("Supplied values");
      break;
  }
  return QStringLiteral("%1 (%2)").arg(title).arg(rows);
}

}  // namespace

QString CsvFileName(ReviewList list) {
  switch (list) {
    case ReviewList::kRefused:
      return QStringLiteral("refused-rows.csv");
    case ReviewList::kUnmatched:
      return QStringLiteral("unmatched-records.csv");
    case ReviewList::kNotReached:
      return QStringLiteral("records-not-reached.csv");
    case ReviewList::kSupplied:
      return QStringLiteral("supplied-values.csv");
  }
  // Reached only for a value outside the four cases.
  return QStringLiteral("review.csv");
}

ReviewWindow::ReviewWindow(review::RunReview review, QWidget* parent)
    : QDialog(parent), review_(std::move(review)) {
  setWindowTitle(QStringLiteral("Review of the conversion"));
  auto* layout = new QVBoxLayout(this);

  // An empty database name shows "(not named)".
  databaseName =
      new QLabel(QStringLiteral("Database: %1")
                     .arg(review_.database.empty() ? QStringLiteral("(not named)")
                                                   : QString::fromStdString(review_.database)),
                 this);
  databaseName->setTextInteractionFlags(Qt::TextSelectableByMouse);
  databaseName->setWordWrap(true);
  layout->addWidget(databaseName);

  // The account of every table's old records, one line per table.
  const QStringList accountColumns = {QStringLiteral("Table"),        QStringLiteral("Old records"),
                                      QStringLiteral("Stored"),       QStringLiteral("Refused"),
                                      QStringLiteral("Unmatched"),    QStringLiteral("Not reached"),
                                      QStringLiteral("Not converted")};
  // One row per table at its TableIndex; column 0 is the name and columns 1 to 6 hold the counts.
  account = new QTableWidget(util::kTableCount, static_cast<int>(accountColumns.size()), this);
  account->setHorizontalHeaderLabels(accountColumns);
  account->verticalHeader()->hide();
  account->setEditTriggers(QAbstractItemView::NoEditTriggers);
  account->setSelectionMode(QAbstractItemView::NoSelection);
  account->setFocusPolicy(Qt::NoFocus);
  for (const util::Table each : util::kTables) {
    const conversion::TableRun& table = review_.tables[util::TableIndex(each)];
    const conversion::RecordOutcomes& outcomes = table.account;
    const int row = static_cast<int>(util::TableIndex(each));
    account->setItem(row, 0, new QTableWidgetItem(Text(util::TableName(each))));
    const std::array<std::int64_t, 6> counts = {table.oldRecords,    outcomes.stored,
                                                outcomes.refused,    outcomes.unmatched,
                                                outcomes.notReached, outcomes.notConverted};
    for (std::size_t c = 0; c < counts.size(); ++c) {
      // When review_.accounted is false, every count shows "-".
      auto* item = new QTableWidgetItem(review_.accounted ? QString::number(counts[c])
                                                          : QStringLiteral("-"));
      item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      account->setItem(row, static_cast<int>(c) + 1, item);
    }
  }
  // Rows as high as a line of text; the whole account where there is room, else it scrolls.
  const int rowHeight = fontMetrics().height() + 6;
  account->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  account->verticalHeader()->setDefaultSectionSize(rowHeight);
  account->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  // chrome is the header plus the top and bottom frame. Example: a header of 24, a frame of 1 and
  // rowHeight 19 give at most 26 + 19 per table and at least 45.
  const int chrome = account->horizontalHeader()->sizeHint().height() + 2 * account->frameWidth();
  account->setMaximumHeight(chrome + util::kTableCount * rowHeight);
  account->setMinimumHeight(chrome + rowHeight);
  account->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
  layout->addWidget(account);

  auto* filterRow = new QHBoxLayout;
  auto* filterLabel = new QLabel(QStringLiteral("&Table:"), this);
  tableFilter = new QComboBox(this);
  // An empty table name as data makes SetTable show every table.
  tableFilter->addItem(QStringLiteral("All tables"), QString());
  for (const util::Table table : util::kTables)
    tableFilter->addItem(Text(util::TableName(table)), Text(util::TableName(table)));
  filterLabel->setBuddy(tableFilter);
  filterRow->addWidget(filterLabel);
  filterRow->addWidget(tableFilter);
  filterRow->addStretch(1);
  saveCsv = new QPushButton(QStringLiteral("Save as CSV..."), this);
  filterRow->addWidget(saveCsv);
  layout->addLayout(filterRow);

  auto* splitter = new QSplitter(Qt::Vertical, this);
  tabs = new QTabWidget(splitter);
  // Tabs are added in ReviewList order, which keeps tab index and list value equal.
  for (int l = 0; l < review::kReviewListCount; ++l) {
    const auto list = static_cast<ReviewList>(l);
    auto* model = new ReviewModel(*review_.store, list, this);
    auto* view = new QTableView(tabs);
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setWordWrap(false);
    view->verticalHeader()->hide();
    // At first no column shows a sort indicator.
    view->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    view->horizontalHeader()->setSortIndicatorShown(true);
    view->setSortingEnabled(true);
    view->horizontalHeader()->setStretchLastSection(true);
    view->horizontalHeader()->setDefaultSectionSize(120);
    // Rows all of one height: a long list scrolls without measuring each row.
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(rowHeight);
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { ShowDetails(); });
    // After a sort or filter reset, the pane follows whatever row is then current.
    connect(model, &QAbstractItemModel::modelReset, this, [this] { ShowDetails(); });
    models_[static_cast<std::size_t>(l)] = model;
    views_[static_cast<std::size_t>(l)] = view;
    // The count uses an empty view, so the title gives the list's total whatever the filter.
    tabs->addTab(view, TabTitle(list, review_.store->Count(list, {})));
  }
  details = new QPlainTextEdit(splitter);
  details->setReadOnly(true);
  details->setPlaceholderText(QStringLiteral("Select a row to see it in full."));
  splitter->addWidget(tabs);
  splitter->addWidget(details);
  splitter->setStretchFactor(0, 2);
  splitter->setStretchFactor(1, 1);
  details->setMinimumHeight(rowHeight);
  tabs->setMinimumHeight(4 * rowHeight);
  layout->addWidget(splitter, 1);

  // A store failure is reported under the lists, and the window still opens.
  if (!review_.store->status().ok()) {
    auto* failure = new QLabel(QStringLiteral("Not every row could be kept for this review: %1")
                                   .arg(QString::fromStdString(review_.store->status().ToString())),
                               this);
    failure->setWordWrap(true);
    layout->addWidget(failure);
  }

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  closeButton = buttons->button(QDialogButtonBox::Close);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);

  // Every model is filtered, not only the current tab's.
  connect(tableFilter, &QComboBox::currentIndexChanged, this, [this] {
    const std::string table = tableFilter->currentData().toString().toStdString();
    for (ReviewModel* model : models_)
      model->SetTable(table);
  });
  connect(tabs, &QTabWidget::currentChanged, this, [this] { ShowDetails(); });
  connect(saveCsv, &QPushButton::clicked, this, [this] {
    const auto list = static_cast<ReviewList>(tabs->currentIndex());
    // The suggested name goes into the database's folder when a database is named.
    const QString folder = review_.database.empty()
                               ? QString()
                               : QFileInfo(QString::fromStdString(review_.database)).path();
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Save as CSV"),
        folder.isEmpty() ? CsvFileName(list) : folder + QLatin1Char('/') + CsvFileName(list),
        QStringLiteral("CSV files (*.csv);;All files (*)"));
    // An empty path means the dialog was cancelled.
    if (!path.isEmpty()) SaveCurrentList(path);
  });

  // Start on the first list that has rows.
  for (int l = 0; l < review::kReviewListCount; ++l) {
    if (models_[static_cast<std::size_t>(l)]->rowCount() > 0) {
      tabs->setCurrentIndex(l);
      break;
    }
  }
  FitScreen();
}

ReviewWindow::~ReviewWindow() = default;

bool ReviewWindow::SaveCurrentList(const QString& path) {
  const auto list = static_cast<ReviewList>(tabs->currentIndex());
  // The path is encoded with the platform's file-name encoding for the store. On failure a warning
  // is shown and false is returned.
  const util::Status status =
      review_.store->WriteCsv(list, Model(list).View(), QFile::encodeName(path).toStdString());
  if (status.ok()) return true;
  QMessageBox::warning(
      this, QStringLiteral("Save as CSV"),
      QStringLiteral("The list was not saved: %1").arg(QString::fromStdString(status.message())));
  return false;
}

void ReviewWindow::ShowDetails() {
  const int l = tabs->currentIndex();
  // Guards against a current index of -1 and against any tab beyond the lists.
  if (l < 0 || l >= review::kReviewListCount) return;
  QTableView* view = views_[static_cast<std::size_t>(l)];
  const QModelIndex current = view->selectionModel()->currentIndex();
  if (!current.isValid()) {
    details->clear();
    return;
  }
  const auto list = static_cast<ReviewList>(l);
  // RowTexts returns no cells for a row the store no longer gives, which leaves the pane empty.
  const std::vector<std::string> texts = Model(list).RowTexts(current.row());
  const auto columns = review::ReviewColumns(list);
  QString text;
  // Each field goes on its own line, stopping at the shorter of the cells and the column names. A
  // multi-line value goes under its name, indented: "Fields:\n  a\n  b".
  for (std::size_t c = 0; c < texts.size() && c < columns.size(); ++c) {
    const QString value = QString::fromStdString(texts[c]);
    if (value.contains(QLatin1Char('\n'))) {
      text += Text(columns[c]) + QStringLiteral(":\n  ") +
              QString(value).replace(QLatin1Char('\n'), QStringLiteral("\n  ")) + QLatin1Char('\n');
    } else {
      text += Text(columns[c]) + QStringLiteral(": ") + value + QLatin1Char('\n');
    }
  }
  details->setPlainText(text);
}

void ReviewWindow::FitScreen() {
  // As large as is useful, never larger than the screen's free area: at a large scale on a
  // small screen the lists scroll inside the window, and the Close button stays in reach.
  const QScreen* screen =
      parentWidget() != nullptr ? parentWidget()->screen() : QApplication::primaryScreen();
  const QSize wanted(900, 640);
  if (screen == nullptr) {
    resize(wanted);
    return;
  }
  const QRect area = screen->availableGeometry();
  const QSize room = area.size() - QSize(40, 60);  // the frame the window system adds
  // Example: a free area of 800x600 leaves 760x540 of room, so the window opens at 760x540 instead
  // of 900x640. It is never smaller than 200x150.
  resize(wanted.boundedTo(room).expandedTo(QSize(200, 150)));
  // The maximum size keeps a later resize within the free area.
  setMaximumSize(area.size());
}

}  // namespace wl::forms
