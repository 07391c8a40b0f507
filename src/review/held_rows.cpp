/*
 * Keeps copies of stored rows in a queue, in store order, and passes each to OnRowCommitted once a
 * commit number reaches its row number. OnLost passes on the committed ones and drops the rest.
 */
#include "review/held_rows.h"

namespace wl::review {

void CommittedSuppliedRows::OnRowStored(const conversion::SuppliedRow& row) {
  // The key and values are copied, so nothing held refers to the caller's row after the call.
  held_.push_back({row.table,
                   row.number,
                   {row.key.begin(), row.key.end()},
                   {row.values.begin(), row.values.end()}});
}

void CommittedSuppliedRows::OnCommitted(std::uint64_t committed) {
  // Stops at the first row numbered above `committed`: with 5, 6 and 7 held, a commit of 6 passes
  // on 5 and 6 and keeps 7.
  while (!held_.empty() && held_.front().number <= committed) {
    const HeldRow& held = held_.front();
    OnRowCommitted({held.table, held.number, held.key, held.values});
    held_.pop_front();
  }
}

void CommittedSuppliedRows::OnLost(std::uint64_t committed) {
  OnCommitted(committed);
  held_.clear();
}

}  // namespace wl::review
