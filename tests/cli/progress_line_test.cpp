#include "cli/progress_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cli_test_support.h"

namespace wl::cli {
namespace {

using namespace std::chrono_literals;

using testing::Capture;

struct FakeClock {
  std::chrono::steady_clock::time_point now{};
  ProgressLine::Clock AsClock() {
    return [this] { return now; };
  }
};

TEST(ProgressLineTest, DisabledLineWritesNothing) {
  Capture out;
  FakeClock clock;
  ProgressLine line(out.File(), false, 10, clock.AsClock());
  for (int i = 0; i < 50; ++i) {
    clock.now += 1s;
    line.Update({i, i, i, i});
  }
  line.Erase();
  EXPECT_EQ(out.Text(), "");
  EXPECT_EQ(line.Redraws(), 0);
}

TEST(ProgressLineTest, RedrawsAtMostTenTimesASecond) {
  Capture out;
  FakeClock clock;
  ProgressLine line(out.File(), true, 261, clock.AsClock());
  // A thousand rows within the first 99 ms: nothing yet.
  for (int i = 0; i < 1000; ++i) {
    clock.now += 99us;
    line.Update({1, i, 0, 0});
  }
  EXPECT_EQ(line.Redraws(), 0);
  // Two seconds of rows, one every millisecond: twenty redraws.
  for (int i = 0; i < 2000; ++i) {
    clock.now += 1ms;
    line.Update({1, i, 0, 0});
  }
  EXPECT_GE(line.Redraws(), 19);
  EXPECT_LE(line.Redraws(), 21);
}

TEST(ProgressLineTest, LineShowsCountersRateAndTimeAndIsErasedAtTheEnd) {
  Capture out;
  FakeClock clock;
  ProgressLine line(out.File(), true, 261, clock.AsClock());
  clock.now += 2s;
  line.Update({12, 600, 1800, 300});
  const std::string drawn = out.Text();
  EXPECT_EQ(drawn,
            "\rVehicles 12/261  Maintenance 600  Parts 1800  Images 300  1356 rows/s  0:00:02"
            "\x1b[K");
  line.Erase();
  line.Erase();  // nothing left to erase
  EXPECT_EQ(out.Text(), drawn + "\r\x1b[K");
}

TEST(ProgressLineTest, ElapsedTimeCountsHours) {
  EXPECT_NE(ProgressLine::Format({}, 0, 3723.9).find("1:02:03"), std::string::npos);
}

}  // namespace
}  // namespace wl::cli
