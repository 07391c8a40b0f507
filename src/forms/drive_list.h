#pragma once

#include <QComboBox>
#include <QString>
#include <vector>

#include "forms/volumes.h"

namespace wl::forms {

// The chooser's drive list: the volumes a user would choose from, each shown by its mount
// point and, for a device, the device's name. The "drive" of a directory is the volume that
// holds it.
class DriveList : public QComboBox {
  Q_OBJECT
 public:
  explicit DriveList(std::vector<Volume> volumes, QWidget* parent = nullptr);

  // The mount point of the selected volume.
  QString Drive() const;

  // The mount point of the listed volume that holds the path; empty when none does.
  QString DriveOf(const QString& path) const;

  // Selects the volume that holds the path (a mount point selects its own volume). Emits
  // driveChanged when the selection changes; false when no listed volume holds the path.
  bool SetDrive(const QString& path);

 signals:
  void DriveChanged();

 private:
  std::vector<Volume> volumes_;
};

}  // namespace wl::forms
