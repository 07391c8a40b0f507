#include "cli/exit_status.h"

#include <gtest/gtest.h>

namespace wl::cli {
namespace {

// The order the help text promises: 130, 143, 129, then 5, 4, 3, 1 (and 2, which ends a run
// before any other can arise, between 1 and 3).
TEST(ExitStatusTest, TheMoreSevereOfTwoWinsWhicheverComesFirst) {
  const ExitStatus leastToMost[] = {
      ExitStatus::kConverted,       ExitStatus::kConvertedWithFailures,
      ExitStatus::kUsage,           ExitStatus::kLegacyNotOpened,
      ExitStatus::kOutputNotOpened, ExitStatus::kOutputNotWritten,
      ExitStatus::kHungUp,          ExitStatus::kTerminated,
      ExitStatus::kInterrupted};
  for (std::size_t i = 0; i < std::size(leastToMost); ++i) {
    for (std::size_t j = 0; j <= i; ++j) {
      SCOPED_TRACE(testing::Message() << ToInt(leastToMost[i]) << " and " << ToInt(leastToMost[j]));
      EXPECT_EQ(MoreSevere(leastToMost[i], leastToMost[j]), leastToMost[i]);
      EXPECT_EQ(MoreSevere(leastToMost[j], leastToMost[i]), leastToMost[i]);
    }
  }
}

}  // namespace
}  // namespace wl::cli
