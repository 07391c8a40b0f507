#pragma once

#include <vector>

#include "conversion/conversion_run.h"
#include "legacy/file_reach.h"
#include "legacy/file_salvage.h"
#include "review/run_report.h"
#include "util/table.h"

namespace wl::review {

using util::PerTable;

// The report's four table lines as the Test leaves them: the old records of each, nothing
// attempted yet.
std::vector<TableTally> TestedTables(const PerTable<std::int32_t>& recordCounts);

// The report's account of damaged files: the Test's findings, or a run's own, which add the
// damage met by its reads. A counted damage also gives its table's records not reached.
void NoteDamage(RunReport& report, const legacy::FileSetReach& damage);

// What a conversion that started did, table by table (`seconds`: the time spent on each
// table's rows), with its summary, its damage and the run's wall-clock time.
void NoteConversion(RunReport& report, const conversion::ConversionRun& run,
                    const PerTable<double>& seconds, double runSeconds);

// The report's account of one file switched to salvage.
SalvagedFile SalvagedFileOf(const legacy::FileSalvage& salvage);

}  // namespace wl::review
