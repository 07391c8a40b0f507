#include "forms/main_window.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QWindow>
#include <optional>

#include "forms/center_form.h"
#include "forms/directory_list.h"
#include "forms/drive_list.h"
#include "forms/host_presentation.h"
#include "forms/path_dialog.h"
#include "forms/screen_fit.h"
#include "legacy/legacy_file_set.h"
#include "legacy/salvage_step.h"
#include "legacy/test_step.h"
#include "platform/host/host.h"
#include "util/counter_text.h"

namespace wl::forms {

// Marks the window busy for the length of one click's handler; a close asked for meanwhile
// is carried out when the handler has ended.
class MainWindow::BusyScope {
 public:
  explicit BusyScope(MainWindow& window) : window_(window) { window_.busy_ = true; }
  ~BusyScope() { window_.EndStep(); }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  MainWindow& window_;
};

MainWindow::MainWindow(host::Host& host, legacy::LegacyFileSet& files, ConversionStep& conversion,
                       VolumeLister volumes, QWidget* parent)
    : QWidget(parent),
      host_(host),
      files_(files),
      conversion_(conversion),
      volumes_(std::move(volumes)) {
  ui.SetupUi(this);
  connect(ui.cmdBrowse, &QPushButton::clicked, this, [this] { OnBrowse(); });
  connect(ui.cmdTest, &QPushButton::clicked, this, [this] { OnTest(); });
  connect(ui.cmdConvert, &QPushButton::clicked, this, [this] { OnConvert(); });
  connect(ui.cmdClose, &QPushButton::clicked, this, [this] { close(); });

  FitToScreen();
  CenterForm(*this, host_);
  const host::Version version = host_.ProgramVersion();
  ui.lblVer->setText(
      QStringLiteral("Ver: %1.%2.%3").arg(version.major).arg(version.minor).arg(version.revision));
}

void MainWindow::ShowCounter(int element, std::string_view text) {
  if (element < 0 || element >= static_cast<int>(ui.lblNumRecs.size())) return;
  ui.lblNumRecs[static_cast<std::size_t>(element)]->setText(
      QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void MainWindow::ShowDatabase(std::string_view path) {
  setWindowTitle(QStringLiteral("Wrenlog Database Converter - ") +
                 QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())));
}

void MainWindow::OnBrowse() {
  if (busy_) return;
  BusyScope busy(*this);
  host_.SetPointer(host::Pointer::kHourglass);
  PathDialog chooser(host_, *ui.txtSourceDir, volumes_(), this);
  host_.Yield();
  chooser.setWindowTitle(QStringLiteral("Locate Source Database Directory"));
  const QString programDir = QString::fromStdString(host_.ProgramDirectory());
  chooser.ui.Drive1->SetDrive(programDir);
  chooser.ui.Dir1->SetPath(programDir);
  chooser.exec();

  files_.sourceDir = ui.txtSourceDir->text().toStdString();
  ui.cmdTest->setEnabled(legacy::FileExists(files_.sourceDir + "/WL01.TBL"));
}

void MainWindow::OnTest() {
  if (busy_) return;
  BusyScope busy(*this);
  host_.SetPointer(host::Pointer::kHourglass);
  const std::optional<legacy::TestFindings> findings =
      legacy::TestOldFiles(files_, [this](util::Table table, std::int32_t count) {
        ui.lblNumRecs[util::TableIndex(table)]->setText(
            QString::fromStdString(util::CounterText(count)));
      });
  if (!findings) {
    ui.cmdConvert->setEnabled(false);
    host_.SetPointer(host::Pointer::kDefault);
    host_.ShowMessage("Unable to open database.", "Critical Error", host::Icon::kCritical);
    return;
  }
  conversion_.SetKnownDamage(findings->reach);
  findings_ = findings->reach;
  salvaged_ = {};
  // The records a damage keeps back are counted by the conversion; the rest can still be
  // converted.
  ui.cmdConvert->setEnabled(true);
  host_.SetPointer(host::Pointer::kDefault);
  if (findings->Sound()) {
    host_.ShowMessage("Database opened and read successfully.", "Information",
                      host::Icon::kInformation);
  }
  for (const legacy::FileReach& reach : findings->reach) {
    if (reach.Damaged())
      host_.ShowMessage(legacy::DamageMessage(reach), legacy::kDamageTitle,
                        host::Icon::kExclamation);
  }
}

void MainWindow::OnConvert() {
  if (busy_) return;
  BusyScope busy(*this);
  if (!OfferSalvage()) return;
  converting_ = true;
  stopRequested_ = false;
  conversion_.Run(*this, stopRequested_);
  converting_ = false;
}

bool MainWindow::OfferSalvage() {
  HostSalvageEvents events(host_);
  // Files switched before a Cancel stay switched: their findings hold for the next Convert.
  if (!legacy::SalvageDamagedFiles(files_, findings_, salvaged_, events).empty())
    conversion_.SetKnownDamage(findings_);
  events.ShowOutcome();
  return !events.Stopped();
}

void MainWindow::EndStep() {
  // Still busy while the queue drains: a release that reaches a button pressed before the
  // step ended must not click it into a new step.
  inputGate_.DropQueuedInput();
  for (QPushButton* step : {ui.cmdBrowse, ui.cmdTest, ui.cmdConvert})
    step->setDown(false);
  busy_ = false;
  if (closePending_) close();
}

void MainWindow::FitToScreen() {
  const QScreen* screen = this->screen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  setFixedSize(FittedSize(ui.client->size(), area.size(), FrameMargins(*this)));
  // Only a window that reaches past the free area moves; one inside it stays where it was put.
  if (isVisible() && !isMinimized() && !isMaximized()) move(KeptInside(frameGeometry(), area));
}

void MainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The window system's frame is known from now on, and the window may go to another screen.
  FitToScreen();
  if (!followsScreen_ && windowHandle() != nullptr) {
    followsScreen_ = true;
    connect(windowHandle(), &QWindow::screenChanged, this, [this] { FitToScreen(); });
  }
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (unloaded_) {
    event->accept();
    return;
  }
  if (busy_) {
    // The step on the stack ends first; a conversion stops after its current row.
    closePending_ = true;
    if (converting_) stopRequested_ = true;
    event->ignore();
    return;
  }
  Unload();
  event->accept();
}

void MainWindow::Unload() {
  unloaded_ = true;
  files_.StopRecordManager();
  conversion_.ReleaseOutputDatabase();
}

}  // namespace wl::forms
