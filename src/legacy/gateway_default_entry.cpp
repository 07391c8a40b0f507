// Kept apart from gateway.cpp so that programs and tests which bind their own entry point do
// not need the engine linked in. The only file of legacy that speaks to the engine itself.
#include <type_traits>

#include "legacy/gateway.h"
#include "platform/btrieve/btrcall.h"
#include "platform/btrieve/status.h"

namespace wl::legacy {

static_assert(std::is_same_v<EntryPoint, btrieve::BtrCallFn>);
static_assert(kPositionBlockSize == btrieve::kPositionBlockSize);
static_assert(kOpOpen == btrieve::kOpOpen && kOpGetNext == btrieve::kOpGetNext &&
              kOpGetGreaterOrEqual == btrieve::kOpGetGreaterOrEqual &&
              kOpGetFirst == btrieve::kOpGetFirst && kOpStat == btrieve::kOpStat &&
              kOpGetPosition == btrieve::kOpGetPosition && kOpStop == btrieve::kOpStop);
static_assert(kStatusOk == btrieve::kStatusOk && kStatusEndOfFile == btrieve::kStatusEndOfFile &&
              kStatusIoError == btrieve::kStatusIoError);
static_assert(kOpenNormal == btrieve::kOpenNormal && kOpenSalvage == btrieve::kOpenSalvage);

Gateway::Gateway() : Gateway(&btrieve::BTRCALL) {}

void Gateway::LetGoOfPages(util::Table file) {
  // Another entry point's position blocks are unknown to the linked engine, which says so.
  if (IsFile(file)) (void)btrieve::LetGoOfPages(positionBlocks_[util::TableIndex(file)].data());
}

std::optional<SalvageCounts> Gateway::SalvageCountsOf(util::Table file) const {
  if (!IsFile(file)) return std::nullopt;
  btrieve::SalvageCounts counts;
  // Another entry point's position blocks are unknown to the linked engine, which says so.
  if (!btrieve::SalvageCountsOf(positionBlocks_[util::TableIndex(file)].data(), &counts))
    return std::nullopt;
  return SalvageCounts{counts.claimedRecords, counts.salvagedRecords, counts.damagedRecords,
                       counts.damagedPages,   counts.freeChainBroken, counts.freeSlotsSkipped};
}

std::optional<DamageFacts> Gateway::DamageOf(util::Table file) const {
  if (!IsFile(file)) return std::nullopt;
  btrieve::DamageFacts facts;
  if (!btrieve::DamageFactsOf(positionBlocks_[util::TableIndex(file)].data(), &facts))
    return std::nullopt;
  return DamageFacts{std::move(facts.pages), facts.pageTotal, facts.damagedReads,
                     std::move(facts.lastReason), std::move(facts.skippedPages)};
}

}  // namespace wl::legacy
