#pragma once

#include <QDialog>
#include <array>
#include <vector>

#include "forms/volumes.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace wl::host {
class Host;
}

namespace wl::forms {

class DirectoryList;
class DriveList;

// The controls of the directory chooser, named as its code names them.
struct FrmPathDialogUi {
  QLabel* Image1 = nullptr;
  QFrame* SSFrame1 = nullptr;          // a horizontal rule, decoration only
  std::array<QLabel*, 4> Label1{};     // 3 "Current Directory:", 0 "Current Drive:"
  QLineEdit* cstCurrentDir = nullptr;  // display only: the path of Dir1
  DirectoryList* Dir1 = nullptr;
  DriveList* Drive1 = nullptr;
  QPushButton* cmdOK = nullptr;
  QPushButton* cmdCancel = nullptr;

  void SetupUi(QDialog* frmPathDialog, std::vector<Volume> volumes);
};

// The small modal window in which the user picks the directory of the old files. Loading it
// (the constructor) centres it; the caller then sets its caption, Drive1 and Dir1 and shows
// it modally. OK writes the chosen directory, normalised, into the target text box; Cancel
// and every other way of closing leave the text box as it was. One chooser serves one Browse.
//
// REQUIRES: host and target outlive the chooser.
class PathDialog : public QDialog {
  Q_OBJECT
 public:
  PathDialog(host::Host& host, QLineEdit& target, std::vector<Volume> volumes,
             QWidget* parent = nullptr);

  FrmPathDialogUi ui;

  // Closing the chooser, whichever way, lets the waiting window events run.
  void done(int result) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  // The chooser has no cancel button: Escape closes nothing.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void ShowCurrentDir();
  void OnDriveChange();
  void OnOk();

  host::Host& host_;
  QLineEdit& target_;
};

}  // namespace wl::forms
