/*
 * Fills a combo box with one entry per volume in the vector's order, so a combo index is also an
 * index into volumes_. The lookups below map paths to volumes with VolumeOf and map indexes back
 * to mount points.
 */
#include "forms/drive_list.h"

namespace wl::forms {

DriveList::DriveList(std::vector<Volume> volumes, QWidget* parent)
    : QComboBox(parent), volumes_(std::move(volumes)) {
  for (const Volume& volume : volumes_) {
    QString text = QString::fromStdString(volume.mountPoint);
    if (!volume.label.empty())
      text += QStringLiteral(" [%1]").arg(QString::fromStdString(volume.label));
    addItem(text);
  }
  connect(this, &QComboBox::currentIndexChanged, this, [this](int) { emit DriveChanged(); });
}

QString DriveList::Drive() const {
  int index = currentIndex();
  // An empty list leaves the index at -1, which gives an empty drive.
  if (index < 0 || index >= static_cast<int>(volumes_.size())) return QString();
  return QString::fromStdString(volumes_[static_cast<std::size_t>(index)].mountPoint);
}

QString DriveList::DriveOf(const QString& path) const {
  int index = VolumeOf(path.toStdString(), volumes_);
  return index < 0 ? QString()
                   : QString::fromStdString(volumes_[static_cast<std::size_t>(index)].mountPoint);
}

bool DriveList::SetDrive(const QString& path) {
  int index = VolumeOf(path.toStdString(), volumes_);
  if (index < 0) return false;
  // QComboBox signals only when the index differs, so DriveChanged fires only on a real change.
  setCurrentIndex(index);
  return true;
}

}  // namespace wl::forms
