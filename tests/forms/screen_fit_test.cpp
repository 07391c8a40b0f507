#include "forms/screen_fit.h"

#include <gtest/gtest.h>

namespace wl::forms {
namespace {

TEST(ScreenFitTest, AWindowTakesWhatTheFreeAreaLeavesAfterItsFrame) {
  struct Case {
    QSize content;
    QSize area;
    QMargins frame;
    QSize expected;
  };
  const Case cases[] = {
      {{542, 384}, {1024, 768}, {2, 20, 2, 2}, {542, 384}},  // fits: laid-out size
      {{542, 384}, {512, 384}, {0, 0, 0, 0}, {512, 384}},    // a 1024 x 768 screen at scale 2
      {{542, 384}, {512, 384}, {2, 20, 2, 2}, {508, 362}},   // ... and a frame
      {{542, 384}, {544, 406}, {2, 20, 2, 2}, {540, 384}},   // only the width is short
      {{542, 384}, {3, 3}, {2, 20, 2, 2}, {1, 1}},           // a frame larger than the screen
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FittedSize(c.content, c.area, c.frame), c.expected)
        << c.area.width() << "x" << c.area.height();
  }
}

TEST(ScreenFitTest, AWindowPastTheFreeAreaMovesTheLeastWayIn) {
  const QRect area(0, 30, 1024, 738);  // a panel along the top
  struct Case {
    QRect outer;
    QPoint expected;
  };
  const Case cases[] = {
      {{100, 100, 546, 406}, {100, 100}},  // inside: stays
      {{-20, 100, 546, 406}, {0, 100}},    // past the left edge
      {{700, 500, 546, 406}, {478, 362}},  // past the right and bottom
      {{100, 0, 546, 406}, {100, 30}},     // under the panel
      {{-50, -50, 1200, 900}, {0, 30}},    // larger than the area: top-left corner in it
      {{500, 400, 1200, 900}, {0, 30}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(KeptInside(c.outer, area), c.expected) << c.outer.x() << "," << c.outer.y();
}

}  // namespace
}  // namespace wl::forms
