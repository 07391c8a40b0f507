// Kept apart from gateway.cpp so that programs and tests which bind their own entry point do
// not need the engine linked in.
#include "legacy/gateway.h"

namespace wl::legacy {

Gateway::Gateway() : Gateway(&btrieve::BTRCALL) {}

std::optional<btrieve::SalvageCounts> Gateway::SalvageCountsOf(int fileIndex) const {
  if (fileIndex < 0 || fileIndex >= kFileCount) return std::nullopt;
  btrieve::SalvageCounts counts;
  // Another entry point's position blocks are unknown to the linked engine, which says so.
  if (!btrieve::SalvageCountsOf(positionBlocks[static_cast<std::size_t>(fileIndex)].data(),
                                &counts))
    return std::nullopt;
  return counts;
}

std::optional<btrieve::DamageFacts> Gateway::DamageOf(int fileIndex) const {
  if (fileIndex < 0 || fileIndex >= kFileCount) return std::nullopt;
  btrieve::DamageFacts facts;
  if (!btrieve::DamageFactsOf(positionBlocks[static_cast<std::size_t>(fileIndex)].data(), &facts))
    return std::nullopt;
  return facts;
}

}  // namespace wl::legacy
