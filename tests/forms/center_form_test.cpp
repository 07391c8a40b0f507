#include "forms/center_form.h"

#include <gtest/gtest.h>

#include <QScreen>
#include <QWidget>

#include "platform/host/recording_host.h"

namespace wl::forms {
namespace {

using host::RecordingHost;

struct OffsetCase {
  double screen;
  double window;
  int expected;
};

TEST(CenterFormTest, OffsetRoundsHalvesToEvenThenHalvesTowardZero) {
  const OffsetCase cases[] = {
      {15360, 8130, 3615},   // 1024-pixel screen, the main window: 7230 / 2
      {11520, 4230, 3645},   // 768-pixel screen, the chooser's height
      {100, 99, 0},          // 1 halves to 0
      {101, 98, 1},          // 3 halves to 1
      {100.5, 100, 0},       // 0.5 rounds to the even 0
      {101.5, 100, 1},       // 1.5 rounds to the even 2, halved 1
      {102.5, 100, 1},       // 2.5 rounds to the even 2, halved 1
      {103.5, 100, 2},       // 3.5 rounds to the even 4, halved 2
      {100.4, 100, 0},       // 0.4 rounds down
      {100.6, 100, 0},       // 0.6 rounds to 1, halved toward zero 0
      {8000, 8130, -65},     // a window wider than the screen: -130 / 2
      {8000, 8133, -66},     // -133 halves toward zero to -66
      {8000, 8132.5, -66},   // -132.5 rounds to the even -132, halved -66
      {57600, 8130, 24735},  // a 3840-pixel screen: the difference is past 16 bits
      {2e6, 0, 32767},       // a result past 16 bits stays at the largest position
      {0, 2e6, -32768},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CenterOffset(c.screen, c.window), c.expected)
        << "screen " << c.screen << " window " << c.window;
  }
}

TEST(CenterFormTest, MovesTheWindowToTheMiddleOfItsScreenAndYields) {
  RecordingHost host;
  QWidget window;
  window.resize(542, 384);
  CenterForm(window, host);
  const QRect screen = window.screen()->geometry();
  int left = CenterOffset(screen.width() * 15.0, window.frameGeometry().width() * 15.0) / 15;
  int top = CenterOffset(screen.height() * 15.0, window.frameGeometry().height() * 15.0) / 15;
  EXPECT_EQ(window.pos(), QPoint(screen.left() + left, screen.top() + top));
  EXPECT_EQ(window.size(), QSize(542, 384));
  EXPECT_EQ(host.calls, std::vector{RecordingHost::YieldCall()});
}

TEST(CenterFormTest, LeavesAMinimisedOrMaximisedWindowWhereItIsButStillYields) {
  for (Qt::WindowState state : {Qt::WindowMinimized, Qt::WindowMaximized}) {
    RecordingHost host;
    QWidget window;
    window.resize(300, 200);
    window.move(3, 4);
    window.setWindowState(state);
    CenterForm(window, host);
    EXPECT_EQ(window.pos(), QPoint(3, 4));
    EXPECT_EQ(host.YieldCount(), 1);
  }
}

}  // namespace
}  // namespace wl::forms
