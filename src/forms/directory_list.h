#pragma once

#include <QString>
#include <QTreeWidget>

namespace wl::forms {

// The chooser's directory list: the folders from the top of the tree down to the current
// directory, opened, and below it the current directory's own subfolders, sorted without
// regard to letter case. Hidden folders are listed too: old Windows data on Linux usually
// sits in a Wine prefix such as ~/.wine/drive_c. Activating an entry (double click or Enter)
// makes it the current directory.
class DirectoryList : public QTreeWidget {
  Q_OBJECT
 public:
  explicit DirectoryList(QWidget* parent = nullptr);

  // The current directory, absolute and clean, without a trailing "/" except for the root.
  QString Path() const { return path_; }

  // Makes the directory current and lists it. False, with nothing changed, when it is not a
  // directory that can be read. Emits pathChanged when the current directory changes.
  bool SetPath(const QString& path);

  // True when the directory exists and its entries can be read.
  static bool CanRead(const QString& path);

 signals:
  void PathChanged(const QString& path);

 protected:
  // The list is always fully open: no expand or collapse marks.
  void drawBranches(QPainter*, const QRect&, const QModelIndex&) const override {}

 private:
  void Fill();

  QString path_;
};

}  // namespace wl::forms
