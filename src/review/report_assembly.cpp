/*
 * Fills a RunReport from the Test's record counts and a conversion's results. TestedTables builds
 * one line per table, in kTables order. NoteConversion overwrites those lines with the run's
 * tallies, so it needs report.tables filled first. It then rebuilds the damaged-file list through
 * NoteDamage. When the run accounted for every record, it replaces each damaged file's counts with
 * the run's own. SalvagedFileOf turns one salvage into a report line on its own.
 */
#include "review/report_assembly.h"

#include <string>

namespace wl::review {

using util::kTables;
using util::TableIndex;

// Each line gets only its name and old-record count; every other field stays zero until
// NoteConversion fills it.
std::vector<TableTally> TestedTables(const PerTable<std::int32_t>& recordCounts) {
  std::vector<TableTally> tables;
  for (const conversion::Table table : kTables)
    tables.push_back({std::string(conversion::TableName(table)), recordCounts[table]});
  return tables;
}

void NoteDamage(RunReport& report, const legacy::FileSetReach& damage) {
  // Cleared first, so a second call (the run's damage after the Test's) replaces the list instead
  // of appending to it.
  report.damagedFiles.clear();
  for (const legacy::FileReach& reach : damage) {
    // A file whose walk reached its end is left out.
    if (!reach.Damaged()) continue;
    report.damagedFiles.push_back({std::string(legacy::LegacyFileName(reach.fileIndex)),
                                   reach.endStatus, reach.endOperation, reach.counted,
                                   reach.reached, reach.NotReached()});
    // The old file's index is its table's.
    if (reach.counted && reach.fileIndex >= 0 &&
        static_cast<std::size_t>(reach.fileIndex) < report.tables.size())
      report.tables[static_cast<std::size_t>(reach.fileIndex)].notReached = reach.NotReached();
  }
}

void NoteConversion(RunReport& report, const conversion::ConversionRun& run,
                    const PerTable<double>& seconds, double runSeconds) {
  report.summary = run.summaryText;
  report.seconds = runSeconds;
  for (const conversion::Table table : kTables) {
    if (TableIndex(table) >= report.tables.size()) break;
    const conversion::TableRun& rows = run.At(table);
    TableTally& line = report.tables[TableIndex(table)];
    line.attempted = rows.attempted;
    line.stored = rows.tally.stored;
    line.failed = rows.tally.failed;
    line.notReached = rows.tally.notReached;
    line.alreadyThere = rows.tally.alreadyThere;
    line.refusedCopies = rows.tally.refused.copies;
    line.refusedConflicts = rows.tally.refused.conflicts;
    line.refusedOther = rows.tally.refused.other;
    line.seconds = seconds[table];
    // The old records and per-record account are copied only when the run accounted for them;
    // otherwise account keeps its nullopt from TestedTables.
    if (run.accounted) {
      line.oldRecords = rows.oldRecords;
      const conversion::RecordOutcomes& a = rows.account;
      line.account = RecordOutcomes{a.stored, a.refused, a.unmatched, a.notReached, a.notConverted};
    }
  }
  // Called after the table loop, so a counted damage's notReached overrides the tally copied just
  // above.
  NoteDamage(report, run.damage);
  if (!run.accounted) return;
  // The records a damage kept back, as the run counted them, not as reading in key order
  // guessed them.
  for (DamagedFile& file : report.damagedFiles) {
    for (const conversion::Table table : kTables) {
      // The file is matched to its table by name, using the same index-to-file mapping NoteDamage
      // uses. Example: a table with 1000 old records of which the run found 250 not reached gives
      // reached 750 and notReached 250.
      if (file.file != legacy::LegacyFileName(static_cast<int>(table))) continue;
      const conversion::TableRun& rows = run.At(table);
      file.notReached = rows.account.notReached;
      file.reached = rows.oldRecords - rows.account.notReached;
      file.counted = true;
      report.tables[TableIndex(table)].notReached = rows.account.notReached;
    }
  }
}

SalvagedFile SalvagedFileOf(const legacy::FileSalvage& salvage) {
  const legacy::SalvageCounts& counts = salvage.counts;
  return {std::string(legacy::LegacyFileName(salvage.reach.fileIndex)),
          counts.claimedRecords,
          counts.salvagedRecords,
          counts.damagedRecords,
          counts.damagedPages,
          salvage.reach.NotReached()};
}

}  // namespace wl::review
