#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "conversion/supplied_values.h"

namespace wl::review {

// The supplied values of stored rows, held from their store until a commit reaches them: a row
// lost with a failed commit is dropped with its values, so whoever listens lists only values
// that are in the database. Between two commits the run stores a few thousand rows at most,
// so what is held stays small.
class CommittedSuppliedRows : public conversion::SuppliedValueObserver {
 public:
  void OnRowStored(const conversion::SuppliedRow& row) override;
  void OnCommitted(std::uint64_t committed) override;
  void OnLost(std::uint64_t committed) override;

 protected:
  // A row of the database for good, with its supplied values; rows come in the order stored.
  virtual void OnRowCommitted(const conversion::SuppliedRow& row) = 0;
  // Lets go of the rows not known to be committed: for a run that ends without a last commit.
  void DropHeld() { held_.clear(); }

 private:
  struct HeldRow {
    conversion::Table table;
    std::uint64_t number;
    std::vector<std::string> key;
    std::vector<conversion::SuppliedValue> values;
  };
  std::deque<HeldRow> held_;
};

}  // namespace wl::review
