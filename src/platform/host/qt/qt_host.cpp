#include "platform/host/qt/qt_host.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

namespace wl::host {
namespace {

QMessageBox::Icon ToQt(Icon icon) {
  switch (icon) {
    case Icon::kInformation:
      return QMessageBox::Information;
    case Icon::kCritical:
      return QMessageBox::Critical;
    case Icon::kExclamation:
      return QMessageBox::Warning;
    case Icon::kQuestion:
      return QMessageBox::Question;
  }
  return QMessageBox::NoIcon;
}

QString BoxText(std::string_view text) {
  QString body = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  // The old texts use a lone carriage return as their line break.
  body.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QChar('\r'), QChar('\n'));
  return body;
}

}  // namespace

QWidget* QtHost::BoxOwner() const {
  // A box raised while a modal window is up (the directory chooser) belongs over that window.
  return QApplication::activeModalWidget() != nullptr ? QApplication::activeModalWidget() : parent_;
}

void QtHost::ShowMessage(std::string_view text, std::string_view title, Icon icon) {
  QMessageBox box(ToQt(icon), QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())),
                  BoxText(text), QMessageBox::Ok, BoxOwner());
  box.exec();
}

bool QtHost::AskYesNo(std::string_view text, std::string_view title, Icon icon) {
  QMessageBox box(ToQt(icon), QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())),
                  BoxText(text), QMessageBox::Yes | QMessageBox::No, BoxOwner());
  box.setDefaultButton(QMessageBox::Yes);
  // Closing the box without choosing (Escape, the close box) is a No: nothing is changed.
  box.setEscapeButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

Answer QtHost::AskYesNoCancel(std::string_view text, std::string_view title, Icon icon) {
  QMessageBox box(ToQt(icon), QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())),
                  BoxText(text), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                  BoxOwner());
  box.setDefaultButton(QMessageBox::Yes);
  // Closing the box without choosing does nothing at all.
  box.setEscapeButton(QMessageBox::Cancel);
  switch (box.exec()) {
    case QMessageBox::Yes:
      return Answer::kYes;
    case QMessageBox::No:
      return Answer::kNo;
    default:
      return Answer::kCancel;
  }
}

void QtHost::SetPointer(Pointer pointer) {
  // A state, not a stack: drop every override before setting the new one.
  while (QApplication::overrideCursor() != nullptr)
    QApplication::restoreOverrideCursor();
  hourglass_ = pointer == Pointer::kHourglass;
  if (hourglass_) QApplication::setOverrideCursor(Qt::WaitCursor);
}

void QtHost::Yield() {
  // The conversion yields after every row; processing events costs microseconds even when
  // none wait, so a yield within a few milliseconds of the last one only returns. Input and
  // repaints still run many times a second.
  auto now = std::chrono::steady_clock::now();
  if (now - lastYield_ < std::chrono::milliseconds(8)) return;
  QApplication::processEvents();
  lastYield_ = std::chrono::steady_clock::now();
}

}  // namespace wl::host
