// The windows as a keyboard user and a reader meet them: Enter presses the focused command
// button, the focus is marked from the start, the display boxes and disabled captions can be
// read, and the pictures are drawn for the screen's pixel ratio.
#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <map>

#include "forms/artwork.h"
#include "forms/host_presentation.h"
#include "forms/main_window.h"
#include "forms/path_dialog.h"
#include "forms_test_support.h"
#include "legacy/gateway.h"
#include "legacy/legacy_file_set.h"
#include "platform/host/recording_host.h"

namespace wl::forms {
namespace {

using testing::FakeConversion;
using testing::FakeEngine;

// WCAG relative luminance and contrast ratio.
double Luminance(QColor colour) {
  auto channel = [](double c) {
    c /= 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(colour.red()) + 0.7152 * channel(colour.green()) +
         0.0722 * channel(colour.blue());
}

double Contrast(QColor a, QColor b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The most frequent colour of an image's interior (its background) and its darkest pixel
// (the core of the text).
struct Inks {
  QColor background;
  QColor darkest;
};

Inks InksOf(const QImage& image, int margin) {
  std::map<QRgb, int> counts;
  QColor darkest = Qt::white;
  for (int y = margin; y < image.height() - margin; ++y) {
    for (int x = margin; x < image.width() - margin; ++x) {
      const QColor pixel = image.pixelColor(x, y);
      ++counts[pixel.rgb()];
      if (Luminance(pixel) < Luminance(darkest)) darkest = pixel;
    }
  }
  const auto most =
      std::max_element(counts.begin(), counts.end(),
                       [](const auto& a, const auto& b) { return a.second < b.second; });
  return {QColor::fromRgb(most->first), darkest};
}

class WindowMannersTest : public ::testing::Test {
 protected:
  WindowMannersTest() : window_(host_, files_, conversion_) {
    window_.show();
    window_.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window_));
  }

  FakeEngine engine_;
  host::RecordingHost host_;
  HostFileSetReports reports_{host_};
  legacy::Gateway gateway_{&FakeEngine::Entry};
  legacy::LegacyFileSet files_{gateway_, reports_};
  FakeConversion conversion_;
  MainWindow window_;
};

// Enter (and the keypad's Enter) on a focused button clicks it once; the button's own handler
// is swapped for a counter so that no step runs.
int ClicksFromEnter(QPushButton& button) {
  button.setEnabled(true);
  QObject::disconnect(&button, &QPushButton::clicked, nullptr, nullptr);
  int clicks = 0;
  QObject::connect(&button, &QPushButton::clicked, [&clicks] { ++clicks; });
  button.setFocus();
  QTest::keyClick(&button, Qt::Key_Return);
  QTest::keyClick(&button, Qt::Key_Enter, Qt::KeypadModifier);
  return clicks;
}

TEST_F(WindowMannersTest, EnterPressesEachFocusedCommandButton) {
  for (QPushButton* button :
       {window_.ui.cmdBrowse, window_.ui.cmdTest, window_.ui.cmdConvert, window_.ui.cmdClose}) {
    EXPECT_EQ(ClicksFromEnter(*button), 2) << button->objectName().toStdString();
  }
  QLineEdit target;
  PathDialog chooser(host_, target, {{"/", ""}});
  chooser.show();
  chooser.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&chooser));
  for (QPushButton* button : {chooser.ui.cmdOK, chooser.ui.cmdCancel}) {
    EXPECT_EQ(ClicksFromEnter(*button), 2) << button->objectName().toStdString();
  }
}

TEST_F(WindowMannersTest, EnterOnADisabledButtonDoesNothing) {
  ASSERT_FALSE(window_.ui.cmdTest->isEnabled());
  int clicks = 0;
  QObject::disconnect(window_.ui.cmdTest, &QPushButton::clicked, nullptr, nullptr);
  QObject::connect(window_.ui.cmdTest, &QPushButton::clicked, [&clicks] { ++clicks; });
  QTest::keyClick(window_.ui.cmdTest, Qt::Key_Return);
  EXPECT_EQ(clicks, 0);
}

TEST_F(WindowMannersTest, TheFocusedButtonIsMarkedFromTheStart) {
  ASSERT_EQ(QApplication::focusWidget(), window_.ui.cmdBrowse);
  const QImage focused = window_.ui.cmdBrowse->grab().toImage();
  window_.ui.cmdClose->setFocus(Qt::MouseFocusReason);
  const QImage unfocused = window_.ui.cmdBrowse->grab().toImage();
  EXPECT_NE(focused, unfocused);
}

TEST_F(WindowMannersTest, DisabledDisplayBoxesAreWhiteWithReadableText) {
  QLineEdit target;
  PathDialog chooser(host_, target, {{"/", ""}});
  for (QLineEdit* box : {window_.ui.txtSourceDir, chooser.ui.cstCurrentDir}) {
    SCOPED_TRACE(box->objectName().toStdString());
    ASSERT_FALSE(box->isEnabled());
    box->setText(QStringLiteral("/HOME/MECHANIC/WRENLOG"));
    const Inks inks = InksOf(box->grab().toImage(), 3);
    EXPECT_EQ(inks.background, QColor(Qt::white));
    EXPECT_GE(Contrast(inks.background, inks.darkest), 4.5) << inks.darkest.name().toStdString();
  }
}

TEST_F(WindowMannersTest, ADisabledCaptionIsGreyWithALightEmboss) {
  QPushButton& button = *window_.ui.cmdConvert;
  ASSERT_FALSE(button.isEnabled());
  const QImage image = button.grab().toImage();
  const QRect caption = button.rect().adjusted(8, 6, -8, -6);
  bool white = false, grey = false;
  for (int y = caption.top(); y <= caption.bottom(); ++y) {
    for (int x = caption.left(); x <= caption.right(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      white = white || pixel == QColor(Qt::white);
      grey = grey || (pixel.red() < 150 && std::abs(pixel.red() - pixel.blue()) < 12);
    }
  }
  EXPECT_TRUE(white) << "no emboss";
  EXPECT_TRUE(grey) << "no grey letters";
}

TEST(Artwork, PicturesAreDrawnForThePixelRatio) {
  const QSize logo(150, 50), folder(32, 32);
  for (qreal ratio : {1.0, 1.5, 2.0}) {
    for (const QPixmap& picture : {ProductLogo(logo, ratio), ChooserPicture(folder, ratio)}) {
      EXPECT_EQ(picture.devicePixelRatio(), ratio);
      const QSize expected = picture.deviceIndependentSize().width() > 60 ? logo : folder;
      EXPECT_EQ(picture.deviceIndependentSize().toSize(), expected);
      EXPECT_EQ(picture.size(), (QSizeF(expected) * ratio).toSize());
    }
  }
  // Drawn, not scaled: at twice the pixels the spanner's edges have twice the detail, so the
  // big picture is not the small one blown up.
  const QImage small = ProductLogo(logo, 1.0).toImage();
  const QImage big = ProductLogo(logo, 2.0).toImage();
  const QImage blownUp = small.scaled(big.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
  EXPECT_NE(big.convertToFormat(blownUp.format()), blownUp);
}

}  // namespace
}  // namespace wl::forms
