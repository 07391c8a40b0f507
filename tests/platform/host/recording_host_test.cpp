/*
 * Checks that RecordingHost keeps a list of Call values, one per host call in the order made. It
 * also checks that its helpers (messages only, calls without yields, yield count, current pointer)
 * derive their answers from what was recorded. Hooks let a test run code at each yield or message.
 */
#include "platform/host/recording_host.h"

#include <gtest/gtest.h>

namespace wl::host {
namespace {

using R = RecordingHost;

TEST(RecordingHostTest, KeepsEveryCallInOrder) {
  R host;
  host.SetPointer(Pointer::kHourglass);
  host.Yield();
  host.SetPointer(Pointer::kDefault);
  host.ShowMessage("text", "Title", Icon::kQuestion);
  std::vector<R::Call> expected{R::PointerCall(Pointer::kHourglass), R::YieldCall(),
                                R::PointerCall(Pointer::kDefault),
                                R::MessageCall("text", "Title", Icon::kQuestion)};
  EXPECT_EQ(host.calls, expected);
  EXPECT_EQ(host.Messages().size(), 1u);
  // Four calls were made and one was a yield, so three remain.
  EXPECT_EQ(host.CallsWithoutYields().size(), 3u);
  EXPECT_EQ(host.YieldCount(), 1);
  EXPECT_EQ(host.CurrentPointer(), Pointer::kDefault);
}

TEST(RecordingHostTest, HooksRunAtYieldAndMessage) {
  R host;
  // With yields left out of the calls list, YieldCount below still reports 2, so the count is kept
  // apart from the list.
  host.recordYields = false;
  int yields = 0;
  std::string seen;
  host.onYield = [&] { ++yields; };
  // The message hook receives the recorded Call, so its title is the one passed to ShowMessage.
  host.onMessage = [&](const R::Call& c) { seen = c.title; };
  host.Yield();
  host.Yield();
  host.ShowMessage("x", "Information", Icon::kInformation);
  EXPECT_EQ(yields, 2);
  EXPECT_EQ(host.YieldCount(), 2);
  EXPECT_EQ(seen, "Information");
  EXPECT_EQ(host.calls.size(), 1u);
}

}  // namespace
}  // namespace wl::host
