#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "conversion/observers.h"
#include "review/held_rows.h"
#include "review/review_store.h"

namespace wl::review {

// Keeps what a run gives to review in a store, told through the same observers the command
// line writes its rejects and changes from: each refused row, unmatched record and file or
// table with records not reached goes to its list as told; a supplied value once its row is
// committed (a row lost with a failed commit leaves none).
//
// REQUIRES: the store outlives the collector.
class ReviewCollector : public conversion::FailureObserver, public CommittedSuppliedRows {
 public:
  explicit ReviewCollector(ReviewStore& store) : store_(store) {}

  void OnFailure(const conversion::Failure& failure) override;
  void OnUnconverted(const conversion::Unconverted& records) override;

  // Rows kept in a list so far.
  std::int64_t Kept(ReviewList list) const { return kept_[static_cast<std::size_t>(list)]; }
  // Whether any list holds a row.
  bool AnyKept() const;

  // The run has ended: rows not known to be committed are not kept.
  void Finish() { DropHeld(); }

 protected:
  void OnRowCommitted(const conversion::SuppliedRow& row) override;

 private:
  void Keep(ReviewList list, std::span<const ReviewCell> cells);

  ReviewStore& store_;
  std::array<std::int64_t, kReviewListCount> kept_{};
};

// What a finished run gives to review: the database it wrote, the account of every table's old
// records, and the lists.
struct RunReview {
  std::string database;
  std::array<conversion::TableRun, conversion::kTableCount> tables{};
  bool accounted = false;  // the tables' old records and their outcomes are known
  std::unique_ptr<ReviewStore> store;
};

}  // namespace wl::review
