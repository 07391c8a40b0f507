#include "forms/path_dialog.h"

#include <QDir>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "forms/artwork.h"
#include "forms/center_form.h"
#include "forms/classic_buttons.h"
#include "forms/classic_look.h"
#include "forms/directory_list.h"
#include "forms/drive_list.h"
#include "forms/twips.h"
#include "legacy/legacy_file_set.h"
#include "platform/host/host.h"

namespace wl::forms {
namespace {

QLabel* MakeCaption(QWidget* parent, int index, const QString& text, QRect rect) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QStringLiteral("Label1_%1").arg(index));
  label->setGeometry(rect);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QPalette palette = label->palette();
  palette.setColor(QPalette::Window, kChooserGrey);
  label->setPalette(palette);
  label->setAutoFillBackground(true);
  FitLabel(*label);
  return label;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption, QRect rect) {
  auto* button = new QPushButton(QString::fromLatin1(caption), parent);
  button->setObjectName(QLatin1String(name));
  button->setGeometry(rect);
  // Neither button is the default one: Enter presses only the button that has the focus.
  MakeClassicButton(*button);
  return button;
}

}  // namespace

void FrmPathDialogUi::SetupUi(QDialog* frmPathDialog, std::vector<Volume> volumes) {
  frmPathDialog->setObjectName(QStringLiteral("frmPathDialog"));
  frmPathDialog->setFixedSize(Px(4965), Px(4230));
  frmPathDialog->setFont(ClassicFont(8.25));
  frmPathDialog->setWindowIcon(frmPathDialog->parentWidget() != nullptr
                                   ? frmPathDialog->parentWidget()->windowIcon()
                                   : WindowIcon());
  SetBackground(*frmPathDialog, kChooserGrey);
  QPalette palette = frmPathDialog->palette();
  palette.setColor(QPalette::Button, kFaceColour);
  frmPathDialog->setPalette(palette);

  auto* picture = new ArtworkLabel(&ChooserPicture, frmPathDialog);
  picture->setObjectName(QStringLiteral("Image1"));
  picture->setGeometry(TwipsRect(150, 150, 480, 480));
  picture->Refresh();
  Image1 = picture;

  SSFrame1 = MakeRule(frmPathDialog, QStringLiteral("SSFrame1"));
  SSFrame1->setGeometry(TwipsRect(810, 360, 4005, 30));

  Label1[3] = MakeCaption(frmPathDialog, 3, QStringLiteral("Current Directory:"),
                          TwipsRect(120, 720, 1905, 285));

  cstCurrentDir = new QLineEdit(QStringLiteral("Text1"), frmPathDialog);
  cstCurrentDir->setObjectName(QStringLiteral("cstCurrentDir"));
  cstCurrentDir->setGeometry(TwipsRect(150, 1020, 4665, 315));
  cstCurrentDir->setEnabled(false);
  MakeLegibleDisplayBox(*cstCurrentDir);

  Dir1 = new DirectoryList(frmPathDialog);
  Dir1->setObjectName(QStringLiteral("Dir1"));
  Dir1->setGeometry(TwipsRect(150, 1470, 3495, 1890));

  Label1[0] = MakeCaption(frmPathDialog, 0, QStringLiteral("Current Drive:"),
                          TwipsRect(150, 3480, 1275, 225));

  Drive1 = new DriveList(std::move(volumes), frmPathDialog);
  Drive1->setObjectName(QStringLiteral("Drive1"));
  Drive1->setGeometry(TwipsRect(150, 3720, 3495, 315));

  cmdOK = MakeButton(frmPathDialog, "cmdOK", "OK", TwipsRect(3810, 1470, 1005, 330));
  cmdCancel = MakeButton(frmPathDialog, "cmdCancel", "Cancel", TwipsRect(3810, 1890, 1005, 330));

  // A fresh chooser starts at the process's working directory and the volume that holds it;
  // the caller moves both before the chooser is shown.
  Dir1->SetPath(QDir::currentPath());
  Drive1->SetDrive(Dir1->Path());

  QWidget::setTabOrder(cmdOK, cmdCancel);
  QWidget::setTabOrder(cmdCancel, Dir1);
  QWidget::setTabOrder(Dir1, cstCurrentDir);
  QWidget::setTabOrder(cstCurrentDir, Drive1);
  cmdOK->setFocus();
}

PathDialog::PathDialog(host::Host& host, QLineEdit& target, std::vector<Volume> volumes,
                       QWidget* parent)
    : QDialog(parent), host_(host), target_(target) {
  ui.SetupUi(this, std::move(volumes));
  setModal(true);
  connect(ui.Dir1, &DirectoryList::PathChanged, this, [this] { ShowCurrentDir(); });
  connect(ui.Drive1, &DriveList::DriveChanged, this, [this] { OnDriveChange(); });
  connect(ui.cmdOK, &QPushButton::clicked, this, [this] { OnOk(); });
  connect(ui.cmdCancel, &QPushButton::clicked, this, [this] { reject(); });
  CenterForm(*this, host_);
}

void PathDialog::ShowCurrentDir() {
  if (ui.cstCurrentDir->text() != ui.Dir1->Path()) ui.cstCurrentDir->setText(ui.Dir1->Path());
}

void PathDialog::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  ShowCurrentDir();
  // The first paint ends the hourglass that Browse showed.
  host_.SetPointer(host::Pointer::kDefault);
}

void PathDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    event->ignore();
    return;
  }
  QDialog::keyPressEvent(event);
}

void PathDialog::OnDriveChange() {
  // The volume the list showed before the change: the one to go back to if the new one
  // cannot be read.
  const QString previous = ui.Drive1->DriveOf(ui.Dir1->Path());
  if (ui.Dir1->SetPath(ui.Drive1->Drive())) return;

  host_.ShowMessage("Error accessing drive.", "Drive Not Ready", host::Icon::kExclamation);
  // Selecting the previous volume runs this handler once more, for that volume. If it cannot
  // be read either, that run's own attempt to go back selects the same volume again, which
  // changes nothing: there is exactly one attempt.
  ui.Drive1->SetDrive(previous);
  ui.Dir1->SetPath(ui.Drive1->Drive());
}

void PathDialog::OnOk() {
  const std::string chosen = legacy::NormalizeDir(ui.Dir1->Path().toStdString());
  target_.setText(QString::fromStdString(chosen));
  accept();
}

void PathDialog::done(int result) {
  QDialog::done(result);
  host_.Yield();
}

}  // namespace wl::forms
