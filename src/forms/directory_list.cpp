/*
 * Shows a folder tree as one open chain from the root to the current directory, with that
 * directory's subfolders beneath it, and lets activation move the current directory. SetPath
 * checks the folder with CanRead, stores its cleaned absolute form and rebuilds the tree through
 * Fill. Every item carries its full path under kPathRole, and the activation handler passes that
 * path back to SetPath.
 */
#include "forms/directory_list.h"

#include <dirent.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QStyle>

namespace wl::forms {
namespace {

constexpr int kPathRole = Qt::UserRole;

}  // namespace

DirectoryList::DirectoryList(QWidget* parent) : QTreeWidget(parent) {
  setColumnCount(1);
  header()->hide();
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setIndentation(10);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setExpandsOnDoubleClick(false);
  connect(this, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item, int) {
    // An entry that cannot be read is refused by SetPath, and the tree stays as it was.
    if (item != nullptr) SetPath(item->data(0, kPathRole).toString());
  });
}

bool DirectoryList::CanRead(const QString& path) {
  if (path.isEmpty()) return false;
  QByteArray native = QFile::encodeName(path);
  // opendir succeeds only on a directory whose entries may be listed, so a plain file or a folder
  // without read permission fails here.
  DIR* dir = ::opendir(native.constData());
  if (dir == nullptr) return false;
  ::closedir(dir);
  return true;
}

bool DirectoryList::SetPath(const QString& path) {
  if (!CanRead(path)) return false;
  QString clean = QDir::cleanPath(QDir(path).absolutePath());
  // Fill runs even when the path is unchanged, so setting the same folder again refreshes its
  // listing without a signal.
  bool changed = clean != path_;
  path_ = clean;
  Fill();
  if (changed) emit PathChanged(path_);
  return true;
}

void DirectoryList::Fill() {
  clear();
  const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
  const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);

  // The chain of open folders from the root to the current directory.
  QStringList parts = path_.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  // Example: for /home/a the chain is / then home (/home) then a (/home/a), and the last item
  // becomes current.
  auto* item = new QTreeWidgetItem(this, QStringList(QStringLiteral("/")));
  item->setData(0, kPathRole, QStringLiteral("/"));
  item->setIcon(0, open);
  QString walked;
  for (const QString& part : parts) {
    walked += QLatin1Char('/') + part;
    auto* child = new QTreeWidgetItem(item, QStringList(part));
    child->setData(0, kPathRole, walked);
    child->setIcon(0, open);
    item = child;
  }
  QTreeWidgetItem* current = item;

  const QStringList children =
      QDir(path_).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                            QDir::Name | QDir::IgnoreCase | QDir::LocaleAware);
  // At the root the prefix is empty, so a child gets /name rather than //name.
  const QString prefix = path_ == QStringLiteral("/") ? QString() : path_;
  for (const QString& name : children) {
    auto* child = new QTreeWidgetItem(current, QStringList(name));
    child->setData(0, kPathRole, prefix + QLatin1Char('/') + name);
    child->setIcon(0, closed);
  }
  expandAll();
  setCurrentItem(current);
  scrollToItem(current);
}

}  // namespace wl::forms
