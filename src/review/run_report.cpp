/*
 * Sums every table line, field by field, into one line named "Total", the same shape as the
 * per-table lines.
 */
#include "review/run_report.h"

namespace wl::review {

TableTally RunReport::Total() const {
  TableTally total{"Total"};
  for (const auto& t : tables) {
    total.oldRecords += t.oldRecords;
    total.attempted += t.attempted;
    total.stored += t.stored;
    total.failed += t.failed;
    total.seconds += t.seconds;
    total.notReached += t.notReached;
    total.alreadyThere += t.alreadyThere;
    total.refusedCopies += t.refusedCopies;
    total.refusedConflicts += t.refusedConflicts;
    total.refusedOther += t.refusedOther;
    // Only tables with an account add to it. Total keeps no account when no table has one.
    // Example: accounts storing 5 and 3 give 8.
    if (t.account) {
      RecordOutcomes& sum = total.account ? *total.account : total.account.emplace();
      sum.stored += t.account->stored;
      sum.refused += t.account->refused;
      sum.unmatched += t.account->unmatched;
      sum.notReached += t.account->notReached;
      sum.notConverted += t.account->notConverted;
    }
  }
  return total;
}

}  // namespace wl::review
