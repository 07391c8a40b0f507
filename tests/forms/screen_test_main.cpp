// The windows on a screen of 1024 x 768 pixels, drawn offscreen. The scale is the one the
// program is started with (QT_SCALE_FACTOR; CTest runs it at 1, 1.5 and 2), which magnifies
// everything and leaves the screen that much smaller in the windows' own pixels.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" WL_SCREEN_CONFIG);
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
