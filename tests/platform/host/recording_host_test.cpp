#include "platform/host/recording_host.h"

#include <gtest/gtest.h>

namespace wl::host {
namespace {

using R = RecordingHost;

TEST(RecordingHostTest, KeepsEveryCallInOrder) {
  R host;
  host.SetPointer(Pointer::Hourglass);
  host.Yield();
  host.SetPointer(Pointer::Default);
  host.ShowMessage("text", "Title", Icon::Question);
  std::vector<R::Call> expected{R::PointerCall(Pointer::Hourglass), R::YieldCall(),
                                R::PointerCall(Pointer::Default),
                                R::MessageCall("text", "Title", Icon::Question)};
  EXPECT_EQ(host.calls, expected);
  EXPECT_EQ(host.Messages().size(), 1u);
  EXPECT_EQ(host.CallsWithoutYields().size(), 3u);
  EXPECT_EQ(host.YieldCount(), 1);
  EXPECT_EQ(host.CurrentPointer(), Pointer::Default);
}

TEST(RecordingHostTest, HooksRunAtYieldAndMessage) {
  R host;
  host.recordYields = false;
  int yields = 0;
  std::string seen;
  host.onYield = [&] { ++yields; };
  host.onMessage = [&](const R::Call& c) { seen = c.title; };
  host.Yield();
  host.Yield();
  host.ShowMessage("x", "Information", Icon::Information);
  EXPECT_EQ(yields, 2);
  EXPECT_EQ(host.YieldCount(), 2);
  EXPECT_EQ(seen, "Information");
  EXPECT_EQ(host.calls.size(), 1u);
}

}  // namespace
}  // namespace wl::host
