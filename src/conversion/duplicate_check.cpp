/*
 * Keeps one stored-row comparer per output table, built from the output connection's record sets,
 * and tells a refused row whether the stored row with its key is a copy, a conflict or one kept
 * from before a resumed run. Open comes first; Mark is optional; Check follows per refused row.
 */
#include "conversion/duplicate_check.h"

namespace wl::conversion {

void DuplicateCheck::Open(output::OutputConnection& output) {
  for (std::size_t i = 0; i < tables_.size(); ++i) {
    // Reset first, so a table whose record set is now missing answers kUnknown instead of
    // comparing with rows from an earlier Open.
    tables_[i].reset();
    if (dao::Recordset* rows = output.recordsets.values[i].get())
      tables_[i] = std::make_unique<dao::StoredRows>(*rows);
  }
  marked_ = false;
}

dao::Status DuplicateCheck::Mark() {
  for (const auto& rows : tables_) {
    if (rows == nullptr) continue;
    if (dao::Status marked = rows->Mark(); !marked.ok()) return marked;
  }
  marked_ = true;
  return dao::Status::Ok();
}

Duplicate DuplicateCheck::Check(Table table, std::span<const int> notCompared) {
  const auto& rows = tables_[static_cast<std::size_t>(table)];
  // Cleared up front, so Differing() never shows a previous check's columns after a kUnknown
  // answer.
  match_.differing.clear();
  if (rows == nullptr) return Duplicate::kUnknown;
  if (!rows->MatchPendingRow(notCompared, marked_, match_).ok() || !match_.found)
    return Duplicate::kUnknown;
  if (match_.claimed) return Duplicate::kAlreadyThere;
  return match_.differing.empty() ? Duplicate::kCopy : Duplicate::kConflict;
}

}  // namespace wl::conversion
