#pragma once

#include <string>

#include "cli/run_report.h"
#include "conversion/conversion_run.h"
#include "platform/dao/status.h"

namespace wl::cli {

// The words wrenlog-convert uses on stderr (and in the report's "error") when a run fails.

// A message that ends a sentence, made to go on after it.
std::string WithoutFinalStop(std::string text);

// What a failed output leaves of the run's work; `converted`: the conversion started, so rows
// may have been written.
std::string KeptText(bool converted);

// A --new-db path that is already taken.
std::string ExistsText(const std::string& newDatabasePath);

// What a user must know when the database stopped taking rows: the cause, what is in the file
// (with the tables' own figures of `report` when they add up to exactly that), and how to
// finish (`newDatabase`: the run made the database with --new-db, so finishing names it with
// --db). `rejectsListed`: the lost rows went to a rejects file too.
std::string WriteFailureText(const std::string& database, const RunReport& report,
                             const conversion::ConversionRun& run,
                             const dao::WriteProgress& written, bool rejectsListed,
                             bool newDatabase);

}  // namespace wl::cli
