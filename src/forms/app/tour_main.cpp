// wrenlog-converter-tour: opens the converter's window and walks it through the three steps
// by itself (Browse to a directory of old files, Test Database, Convert, then the review of what
// the conversion supplied), saving pictures of the windows on the way. It is how the screenshots
// are made; scripts/screenshot runs it under a virtual X display.
//
//   wrenlog-converter-tour OLD_FILES_DIR PICTURES_DIR DATABASE_DIR
//
// DATABASE_DIR stands in for the program directory: its Wrenlog.DB receives the rows.
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <csignal>
#include <cstdio>

#include "forms/converter_app.h"
#include "forms/directory_list.h"
#include "forms/main_window.h"
#include "forms/path_dialog.h"
#include "forms/review_window.h"
#include "platform/host/qt/qt_host.h"

namespace {

class TourHost : public wl::host::QtHost {
 public:
  explicit TourHost(std::string programDirectory)
      : programDirectory_(std::move(programDirectory)) {}
  std::string ProgramDirectory() override { return programDirectory_; }

 private:
  std::string programDirectory_;
};

// Saves what the X server shows of one window (0 for the whole screen) as a PNG.
bool Capture(WId window, const QString& file) {
  QStringList args{QStringLiteral("-window"),
                   window == 0 ? QStringLiteral("root") : QString::number(window), file};
  int status = QProcess::execute(QStringLiteral("/usr/bin/import"), args);
  std::fprintf(stderr, "tour: %s %s\n", qPrintable(file), status == 0 ? "saved" : "FAILED");
  return status == 0;
}

class Tour {
 public:
  Tour(wl::forms::MainWindow& window, QString oldFiles, QString pictures)
      : window_(window), oldFiles_(std::move(oldFiles)), pictures_(std::move(pictures)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    timer_.start(150);
  }

  bool ok() const { return ok_; }

 private:
  enum class Step { kStart, kBrowse, kTest, kConvert, kDone };

  // Lets a window settle for a few ticks after it changed, so that it has been painted.
  bool Settled() {
    if (wait_ > 0) {
      --wait_;
      return false;
    }
    wait_ = 3;
    return true;
  }

  void Press(QPushButton* button) {
    QTimer::singleShot(0, button, [button] { button->click(); });
  }

  QString Picture(const char* name) const { return QDir(pictures_).filePath(QLatin1String(name)); }

  void Tick() {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* chooser = qobject_cast<wl::forms::PathDialog*>(modal)) {
      if (chooser->ui.Dir1->Path() != oldFiles_) {
        ok_ = chooser->ui.Dir1->SetPath(oldFiles_) && ok_;
        wait_ = 3;
        return;
      }
      if (!Settled()) return;
      ok_ = Capture(chooser->winId(), Picture("frmPathDialog.png")) && ok_;
      chooser->ui.cmdOK->click();
      return;
    }
    if (auto* review = qobject_cast<wl::forms::ReviewWindow*>(modal)) {
      // The first list with rows, then the values the rules supplied, with a row selected.
      if (!Settled()) return;
      if (!reviewShown_) {
        reviewShown_ = true;
        ok_ = Capture(review->winId(), Picture("frmReview.png")) && ok_;
        review->tabs->setCurrentIndex(static_cast<int>(wl::review::ReviewList::kSupplied));
        if (auto* view = qobject_cast<QTableView*>(review->tabs->currentWidget()))
          view->selectRow(0);
        return;
      }
      ok_ = Capture(review->winId(), Picture("frmReviewSupplied.png")) && ok_;
      review->closeButton->click();
      return;
    }
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      if (!Settled()) return;
      std::fprintf(stderr, "tour: box \"%s\": %s\n", qPrintable(box->windowTitle()),
                   qPrintable(box->text()));
      if (QAbstractButton* yes = box->button(QMessageBox::Yes)) {
        // The offer to review what the conversion supplied: take it.
        if (step_ == Step::kConvert) ok_ = Capture(0, Picture("reviewOffer.png")) && ok_;
        yes->click();
        return;
      }
      if (step_ == Step::kConvert) ok_ = Capture(0, Picture("summary.png")) && ok_;
      box->accept();
      return;
    }
    if (modal != nullptr || window_.Busy() || !Settled()) return;
    switch (step_) {
      case Step::kStart:
        step_ = Step::kBrowse;
        Press(window_.ui.cmdBrowse);
        break;
      case Step::kBrowse:
        step_ = Step::kTest;
        Press(window_.ui.cmdTest);
        break;
      case Step::kTest:
        step_ = Step::kConvert;
        Press(window_.ui.cmdConvert);
        break;
      case Step::kConvert:
        ok_ = Capture(window_.winId(), Picture("frmMain.png")) && ok_;
        step_ = Step::kDone;
        Press(window_.ui.cmdClose);
        break;
      case Step::kDone:
        break;
    }
  }

  wl::forms::MainWindow& window_;
  QString oldFiles_;
  QString pictures_;
  QTimer timer_;
  Step step_ = Step::kStart;
  int wait_ = 3;
  bool ok_ = true;
  bool reviewShown_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  // Past a file-size limit a write must fail with an error the database reports, not kill
  // the program with rows half-counted.
  std::signal(SIGXFSZ, SIG_IGN);
  QApplication app(argc, argv);
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s OLD_FILES_DIR PICTURES_DIR DATABASE_DIR\n", argv[0]);
    return 2;
  }
  const QString oldFiles = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
  const QString pictures = QDir(QString::fromLocal8Bit(argv[2])).absolutePath();
  QDir().mkpath(pictures);

  TourHost host(QDir(QString::fromLocal8Bit(argv[3])).absolutePath().toStdString());
  wl::forms::ConverterApp converter(host);
  Tour tour(converter.window, oldFiles, pictures);
  app.exec();
  return tour.ok() && converter.window.Unloaded() ? 0 : 1;
}
