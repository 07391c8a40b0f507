// The main window as drawn: every control at its place with its caption, font, tooltip and
// state, and no caption wider than the room its control leaves.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "forms/host_presentation.h"
#include "forms/main_window.h"
#include "forms_test_support.h"
#include "legacy/gateway.h"
#include "legacy/legacy_file_set.h"
#include "platform/host/recording_host.h"

namespace wl::forms {
namespace {

using host::RecordingHost;
using testing::FakeConversion;
using testing::FakeEngine;

// Builds the fake engine behind the real gateway and file set. The host's version is set before
// the window is built, so the version label reads "Ver: 1.0.7".
struct Harness {
  FakeEngine engine;
  RecordingHost host;
  HostFileSetReports reports{host};
  legacy::Gateway gateway{&FakeEngine::Entry};
  legacy::LegacyFileSet files{gateway, reports};
  FakeConversion conversion;
  std::unique_ptr<MainWindow> window;

  Harness() {
    host.version = {1, 0, 7};
    window = std::make_unique<MainWindow>(host, files, conversion);
  }
};

// One expected control. A null text means its caption is not compared.
struct Placed {
  const char* name;
  QRect rect;  // in the coordinates of the control's parent, pixels
  const char* text;
};

TEST(MainWindowLayoutTest, EveryControlSitsAtItsPlaceWithItsCaption) {
  Harness h;
  MainWindow& w = *h.window;
  EXPECT_EQ(w.objectName(), "frmMain");
  EXPECT_EQ(w.windowTitle(), "Wrenlog Database Converter");
  EXPECT_EQ(w.size(), QSize(542, 384));
  EXPECT_FALSE(w.windowIcon().isNull());

  // The statistics labels and counters are placed relative to their frame. That is why Label1_2
  // and Label1_6 have the same rectangle.
  const Placed placed[] = {
      {"Image1", {12, 14, 150, 50}, nullptr},
      {"Label1_0", {182, 10, 341, 31}, "Database Conversion Utility"},
      {"Label3", {182, 38, 275, 15}, nullptr},
      {"lblVer", {412, 60, 117, 17}, "Ver: 1.0.7"},
      {"Frame2_0", {10, 76, 521, 2}, nullptr},
      {"Label1_1", {180, 92, 239, 19}, "Source (old) Database Directory"},
      {"cmdBrowse", {80, 108, 81, 25}, "Browse"},
      {"txtSourceDir", {180, 108, 349, 25}, ""},
      {"Label2_0", {18, 108, 59, 23}, "Step 1"},
      {"cmdTest", {80, 186, 81, 25}, "Test Database"},
      {"Label2_1", {18, 186, 59, 23}, "Step 2"},
      {"Frame1_0", {180, 156, 349, 77}, "Source Database Statistics"},
      {"Label1_2", {14, 24, 115, 17}, "Vehicle Records:"},
      {"lblNumRecs_0", {132, 20, 57, 21}, ""},
      {"Label1_3", {14, 48, 115, 17}, "Maintenance Records:"},
      {"lblNumRecs_1", {132, 44, 57, 21}, ""},
      {"Label1_4", {194, 24, 83, 17}, "Parts Records:"},
      {"lblNumRecs_2", {278, 20, 57, 21}, ""},
      {"Label1_5", {194, 48, 81, 17}, "Image Records:"},
      {"lblNumRecs_3", {278, 44, 57, 21}, ""},
      {"Frame1_1", {180, 238, 349, 77}, "Database Conversion Statistics"},
      {"Label1_6", {14, 24, 115, 17}, "Vehicle Records:"},
      {"lblNumRecs_4", {132, 20, 57, 21}, ""},
      {"Label1_7", {14, 48, 115, 17}, "Maintenance Records:"},
      {"lblNumRecs_5", {132, 44, 57, 21}, ""},
      {"Label1_8", {194, 24, 83, 17}, "Parts Records:"},
      {"lblNumRecs_6", {278, 20, 57, 21}, ""},
      {"Label1_9", {194, 48, 81, 17}, "Image Records:"},
      {"lblNumRecs_7", {278, 44, 57, 21}, ""},
      {"cmdConvert", {80, 266, 81, 25}, "Convert"},
      {"Label2_2", {18, 266, 59, 23}, "Step 3"},
      {"Frame2_1", {10, 330, 521, 2}, nullptr},
      {"cmdClose", {448, 346, 81, 25}, "Close"},
  };
  for (const Placed& p : placed) {
    // findChild searches all descendants, so controls inside the frames are found by name too.
    auto* widget = w.findChild<QWidget*>(QLatin1String(p.name));
    ASSERT_NE(widget, nullptr) << p.name;
    EXPECT_EQ(widget->geometry(), p.rect) << p.name;
    if (p.text == nullptr) continue;
    // For a widget of none of the four kinds, text stays empty, so only an empty expected caption
    // matches it.
    QString text;
    if (auto* label = qobject_cast<QLabel*>(widget)) text = label->text();
    if (auto* button = qobject_cast<QPushButton*>(widget)) text = button->text();
    if (auto* box = qobject_cast<QGroupBox*>(widget)) text = box->title();
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) text = edit->text();
    EXPECT_EQ(text, QString::fromLatin1(p.text)) << p.name;
  }
  // The counters of each frame are its children; the arrays keep their element numbers.
  for (int i = 0; i < 8; ++i) {
    // i / 4 puts counters 0–3 in Frame1[0] and 4–7 in Frame1[1]. For example, i = 5 gives
    // Frame1[1] and the name lblNumRecs_5.
    EXPECT_EQ(w.ui.lblNumRecs[i]->parentWidget(), w.ui.Frame1[i / 4]);
    EXPECT_EQ(w.ui.lblNumRecs[i]->objectName(), QStringLiteral("lblNumRecs_%1").arg(i));
  }
  // Label3's text and the picture are only checked for being present, not for content.
  EXPECT_FALSE(w.ui.Label3->text().isEmpty());
  EXPECT_FALSE(w.ui.Image1->pixmap().isNull());
}

TEST(MainWindowLayoutTest, ButtonsCarryTheirTooltipsAndStartStates) {
  Harness h;
  const FrmMainUi& ui = h.window->ui;
  EXPECT_EQ(ui.cmdBrowse->toolTip(), "Browse Disk for Original Wrenlog Directory");
  EXPECT_EQ(ui.cmdTest->toolTip(), "Verify Database is Functioning Properly");
  EXPECT_EQ(ui.cmdConvert->toolTip(), "Load Original Records into Your New Wrenlog 2000 Database");
  EXPECT_EQ(ui.cmdClose->toolTip(), "That's It!");
  // At start, only Browse and Close are enabled; Test and Convert wait for the state table to turn
  // them on.
  EXPECT_TRUE(ui.cmdBrowse->isEnabled());
  EXPECT_FALSE(ui.cmdTest->isEnabled());
  EXPECT_FALSE(ui.cmdConvert->isEnabled());
  EXPECT_TRUE(ui.cmdClose->isEnabled());
  EXPECT_FALSE(ui.txtSourceDir->isEnabled());
}

TEST(MainWindowLayoutTest, CountersAreWhiteWithASingleLineBorderAndEmpty) {
  Harness h;
  for (QLabel* counter : h.window->ui.lblNumRecs) {
    EXPECT_TRUE(counter->text().isEmpty());
    EXPECT_TRUE(counter->autoFillBackground());
    EXPECT_EQ(counter->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(counter->frameShape(), QFrame::Box);
    EXPECT_EQ(counter->frameShadow(), QFrame::Plain);
    EXPECT_EQ(counter->lineWidth(), 1);
  }
}

TEST(MainWindowLayoutTest, FontsHaveTheirSizesAndNoCaptionIsClipped) {
  Harness h;
  const FrmMainUi& ui = h.window->ui;
  // Pixel sizes are points times 4/3: 18 pt gives 24 px, 8.25 pt gives 11 px and 13.5 pt gives 18
  // px.
  EXPECT_EQ(ui.Label1[0]->font().pixelSize(), 24);  // 18 points
  EXPECT_TRUE(ui.Label1[0]->font().bold());
  EXPECT_EQ(ui.Label1[1]->font().pixelSize(), 11);  // 8.25 points
  EXPECT_TRUE(ui.Label1[1]->font().bold());
  EXPECT_TRUE(ui.Frame1[0]->font().bold());
  for (QLabel* step : ui.Label2) {
    EXPECT_EQ(step->font().pixelSize(), 18);  // 13.5 points
    EXPECT_FALSE(step->font().bold());
  }
  // Label1[2] to Label1[9] are the counter captions inside the two frames.
  for (int i = 2; i < 10; ++i) {
    EXPECT_EQ(ui.Label1[i]->font().pixelSize(), 11);
    EXPECT_FALSE(ui.Label1[i]->font().bold()) << i;
    EXPECT_EQ(ui.Label1[i]->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
  }
  EXPECT_EQ(ui.lblVer->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);

  // A caption fits when its drawn width is at most the control's width minus the margin. The
  // margin is 6 for buttons, 16 for frame titles and 4 plus the indent for counters.
  auto room = [](QWidget* widget, const QString& text, int margin) {
    return QFontMetrics(widget->font()).horizontalAdvance(text) <= widget->width() - margin;
  };
  for (QLabel* label : h.window->findChildren<QLabel*>()) {
    if (!label->text().isEmpty()) {
      EXPECT_TRUE(room(label, label->text(), 0)) << label->objectName().toStdString();
    }
  }
  for (QPushButton* button : {ui.cmdBrowse, ui.cmdTest, ui.cmdConvert, ui.cmdClose}) {
    EXPECT_TRUE(room(button, button->text(), 6)) << button->objectName().toStdString();
  }
  for (QGroupBox* frame : ui.Frame1)
    EXPECT_TRUE(room(frame, frame->title(), 16));
  // The widest counter text of seven digits fits its counter.
  EXPECT_TRUE(room(ui.lblNumRecs[0], "0000000", 4 + ui.lblNumRecs[0]->indent()));
}

TEST(MainWindowLayoutTest, TheFocusMovesOverTheEnabledButtonsInTabOrder) {
  Harness h;
  MainWindow& w = *h.window;
  // Test and Convert start disabled, so both are enabled here to give the full cycle of four
  // buttons.
  w.ui.cmdTest->setEnabled(true);
  w.ui.cmdConvert->setEnabled(true);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  // Showing the window puts the focus on Browse.
  EXPECT_EQ(QApplication::focusWidget(), w.ui.cmdBrowse);
  std::vector<QWidget*> seen;
  for (int i = 0; i < 4; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    seen.push_back(QApplication::focusWidget());
  }
  EXPECT_EQ(seen,
            (std::vector<QWidget*>{w.ui.cmdTest, w.ui.cmdConvert, w.ui.cmdClose, w.ui.cmdBrowse}));
  // Disabled buttons are passed over.
  w.ui.cmdTest->setEnabled(false);
  w.ui.cmdConvert->setEnabled(false);
  // After four Tabs the focus is back on Browse; one more Tab skips the two disabled buttons and
  // lands on Close.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), w.ui.cmdClose);
}

}  // namespace
}  // namespace wl::forms
