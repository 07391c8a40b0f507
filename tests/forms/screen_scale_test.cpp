// On a 1024 x 768 screen at the program's scale: every button of the main window can be
// brought within the screen's free area, by scrolling and by the keyboard, and no button's
// caption touches the dotted mark of the focus.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "forms/classic_buttons.h"
#include "forms/host_presentation.h"
#include "forms/main_window.h"
#include "forms/path_dialog.h"
#include "forms/review_window.h"
#include "forms/screen_fit.h"
#include "forms_test_support.h"
#include "legacy/gateway.h"
#include "legacy/legacy_file_set.h"
#include "platform/host/recording_host.h"

namespace wl::forms {
namespace {

using testing::FakeConversion;
using testing::FakeEngine;

QRect GlobalRect(const QWidget& widget) {
  return {widget.mapToGlobal(QPoint(0, 0)), widget.size()};
}

class ScreenScaleTest : public ::testing::Test {
 protected:
  ScreenScaleTest() : window_(host_, files_, conversion_) {
    window_.ui.cmdTest->setEnabled(true);
    window_.ui.cmdConvert->setEnabled(true);
    window_.show();
    window_.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window_));
  }

  std::vector<QPushButton*> Buttons() const {
    return {window_.ui.cmdBrowse, window_.ui.cmdTest, window_.ui.cmdConvert, window_.ui.cmdClose};
  }

  static QRect Area(const QWidget& window) { return window.screen()->availableGeometry(); }

  FakeEngine engine_;
  host::RecordingHost host_;
  HostFileSetReports reports_{host_};
  legacy::Gateway gateway_{&FakeEngine::Entry};
  legacy::LegacyFileSet files_{gateway_, reports_};
  FakeConversion conversion_;
  MainWindow window_;
};

TEST_F(ScreenScaleTest, TheScreenIsTheOneAskedFor) {
  // In the windows' pixels a scale of 1.5 gives 682.7 x 512: whole pixels come within one.
  const QScreen& screen = *window_.screen();
  const QSizeF device = QSizeF(screen.geometry().size()) * screen.devicePixelRatio();
  EXPECT_NEAR(device.width(), 1024, screen.devicePixelRatio());
  EXPECT_NEAR(device.height(), 768, screen.devicePixelRatio());
}

TEST_F(ScreenScaleTest, TheWindowLiesWithinTheScreensFreeArea) {
  EXPECT_TRUE(Area(window_).contains(window_.frameGeometry()))
      << "window " << window_.frameGeometry().width() << "x" << window_.frameGeometry().height();
  // Where the whole window fits, it is the size it was laid out at and nothing scrolls.
  const QSize whole = window_.ui.client->size();
  const QSize room = Area(window_).size().shrunkBy(FrameMargins(window_));
  if (room.width() >= whole.width() && room.height() >= whole.height()) {
    EXPECT_EQ(window_.size(), whole);
  } else {
    EXPECT_LT(
        window_.ui.scrollArea->viewport()->width() * window_.ui.scrollArea->viewport()->height(),
        whole.width() * whole.height());
  }
}

TEST_F(ScreenScaleTest, EveryButtonCanBeScrolledWithinReach) {
  const QRect area = Area(window_);
  for (QPushButton* button : Buttons()) {
    SCOPED_TRACE(button->objectName().toStdString());
    window_.ui.scrollArea->ensureWidgetVisible(button, 0, 0);
    const QRect seen = GlobalRect(*window_.ui.scrollArea->viewport());
    EXPECT_TRUE(seen.contains(GlobalRect(*button)));
    EXPECT_TRUE(area.contains(GlobalRect(*button)));
  }
}

TEST_F(ScreenScaleTest, TabBringsEachButtonIntoView) {
  window_.ui.cmdBrowse->setFocus();
  for (int i = 0; i < 4; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    SCOPED_TRACE(focused->objectName().toStdString());
    EXPECT_TRUE(GlobalRect(*window_.ui.scrollArea->viewport()).contains(GlobalRect(*focused)));
    EXPECT_TRUE(Area(window_).contains(GlobalRect(*focused)));
  }
}

// The pixels in which two pictures of the same button differ clearly.
std::vector<QPoint> Differing(const QImage& a, const QImage& b) {
  std::vector<QPoint> points;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
      int d = std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) +
              std::abs(p.blue() - q.blue());
      if (d > 60) points.emplace_back(x, y);
    }
  }
  return points;
}

QImage Picture(QPushButton& button) {
  return button.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Checks one button of an active window: its caption's pixels (the picture with the caption
// against one without) lie inside the dotted mark, clear of it, and no pixel the focus changes
// (the mark, and the style's own focus signs) is a caption pixel.
void ExpectCaptionClearOfFocus(QPushButton& button, QPushButton& elsewhere) {
  SCOPED_TRACE(button.objectName().toStdString());
  button.setFocus();
  ASSERT_TRUE(button.hasFocus());
  const QImage focused = Picture(button);
  const QString caption = button.text();
  button.setText(QString());
  const QImage bare = Picture(button);
  button.setText(caption);
  elsewhere.setFocus();
  const QImage unfocused = Picture(button);
  ASSERT_EQ(focused.size(), bare.size());

  const std::vector<QPoint> ink = Differing(focused, bare);
  const std::vector<QPoint> focusSigns = Differing(focused, unfocused);
  ASSERT_FALSE(ink.empty());
  ASSERT_FALSE(focusSigns.empty());

  const qreal ratio = focused.devicePixelRatio();
  const QRect mark = FocusMarkRect(button.rect());
  // Inside the outline the painter draws over columns left .. left + width (and rows alike).
  const QRectF inside((mark.left() + 1) * ratio, (mark.top() + 1) * ratio,
                      (mark.width() - 1) * ratio, (mark.height() - 1) * ratio);
  QRect inkBounds;
  for (const QPoint& p : ink)
    inkBounds |= QRect(p, QSize(1, 1));
  EXPECT_TRUE(inside.contains(QRectF(inkBounds)))
      << "caption " << inkBounds.x() << "," << inkBounds.y() << " " << inkBounds.width() << "x"
      << inkBounds.height() << " inside the mark " << inside.x() << "," << inside.y() << " "
      << inside.width() << "x" << inside.height() << " at ratio " << ratio;
  int shared = 0;
  for (const QPoint& p : ink)
    shared += std::count(focusSigns.begin(), focusSigns.end(), p) > 0 ? 1 : 0;
  EXPECT_EQ(shared, 0) << "caption pixels changed by the focus";
}

TEST_F(ScreenScaleTest, NoCaptionTouchesTheFocusMark) {
  for (QPushButton* button : Buttons()) {
    window_.ui.scrollArea->ensureWidgetVisible(button, 0, 0);
    ExpectCaptionClearOfFocus(
        *button, button == window_.ui.cmdClose ? *window_.ui.cmdBrowse : *window_.ui.cmdClose);
  }
  QLineEdit target;
  PathDialog chooser(host_, target, {{"/", ""}});
  chooser.show();
  chooser.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&chooser));
  EXPECT_TRUE(Area(chooser).contains(chooser.frameGeometry()));
  ExpectCaptionClearOfFocus(*chooser.ui.cmdOK, *chooser.ui.cmdCancel);
  ExpectCaptionClearOfFocus(*chooser.ui.cmdCancel, *chooser.ui.cmdOK);
}

// The review window, over the main window, fits the screen's free area: its lists scroll
// inside it and its buttons are within reach.
TEST_F(ScreenScaleTest, TheReviewWindowLiesWithinTheScreensFreeArea) {
  review::RunReview review;
  review.database = "/home/someone/.local/share/wrenlog/a rather long folder name/Wrenlog.DB";
  review.accounted = true;
  review.store = std::make_unique<review::ReviewStore>();
  for (int i = 0; i < 50; ++i) {
    const std::vector<review::ReviewCell> cells = {std::string("parts"),
                                                   std::string("UNIT_PRICE"),
                                                   "Chevrolet Silve #0000" + std::to_string(i),
                                                   std::string("number"),
                                                   std::string("$1.11"),
                                                   std::string("0.0")};
    review.store->Add(review::ReviewList::kSupplied, cells);
  }
  ReviewWindow reviewWindow(std::move(review), &window_);
  reviewWindow.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&reviewWindow));
  const QRect area = Area(reviewWindow);
  EXPECT_TRUE(area.contains(reviewWindow.frameGeometry()))
      << "window " << reviewWindow.frameGeometry().width() << "x"
      << reviewWindow.frameGeometry().height() << " in " << area.width() << "x" << area.height();
  for (const QWidget* button : {static_cast<QWidget*>(reviewWindow.saveCsv),
                                static_cast<QWidget*>(reviewWindow.closeButton),
                                static_cast<QWidget*>(reviewWindow.tableFilter)}) {
    EXPECT_TRUE(area.contains(GlobalRect(*button))) << button->metaObject()->className();
  }
}

}  // namespace
}  // namespace wl::forms
