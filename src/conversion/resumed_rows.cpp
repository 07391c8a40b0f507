/*
 * Snapshots, for each output table with a record set, the rows stored before this run, then
 * answers whether a refused pending row matches one of them. Before any Mark, AlreadyThere finds
 * nothing.
 */
#include "conversion/resumed_rows.h"

namespace wl::conversion {

dao::Status ResumedRows::Mark(output::OutputConnection& output) {
  // Listed in Table order, so index i is the table AlreadyThere looks up by casting its Table.
  const std::array<dao::Recordset*, kTableCount> recordsets{
      output.vehicle.get(), output.maintenance.get(), output.parts.get(), output.images.get()};
  for (std::size_t i = 0; i < tables_.size(); ++i) {
    // A table whose marking is skipped or fails keeps no rows from an earlier Mark.
    tables_[i].reset();
    if (recordsets[i] == nullptr) continue;
    auto rows = std::make_unique<dao::StoredRows>(*recordsets[i]);
    if (dao::Status marked = rows->Mark(); !marked.ok()) return marked;
    tables_[i] = std::move(rows);
  }
  return dao::Status::Ok();
}

bool ResumedRows::AlreadyThere(Table table, std::span<const int> notCompared) {
  const auto& rows = tables_[static_cast<std::size_t>(table)];
  if (rows == nullptr) return false;
  const dao::Result<bool> claimed = rows->ClaimPendingRow(notCompared);
  // A failed lookup counts as no match.
  return claimed.ok() && *claimed;
}

}  // namespace wl::conversion
