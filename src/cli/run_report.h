#pragma once

#include <string>

#include "review/run_report.h"

namespace wl::cli {

// The report's data is the review's; the command line formats it.
using review::DamagedFile;
using review::RecordOutcomes;
using review::RunReport;
using review::SalvagedFile;
using review::SuppliedCount;
using review::TableTally;

// The table of the end report: a header, one line per table and a total line, each ended
// by a line break. When the tables carry their account, its columns stand before the row
// counts, and a line after the total says whether every old record was stored. When the
// supplied values were listed, their table follows.
std::string FormatTextReport(const RunReport& report);

// The same report as one JSON object (followed by a line break).
std::string FormatJsonReport(const RunReport& report);

// The rows refused, in words, as a line of its own, or nothing when no row was refused.
// `rejectsListed`: the rejects file holds each of them (--rejects was given).
std::string RefusedRowsText(const TableTally& total, bool rejectsListed);

}  // namespace wl::cli
