#pragma once

#include <cstdio>
#include <vector>

#include "cli/run_report.h"
#include "legacy/file_reach.h"
#include "legacy/legacy_file_set.h"

namespace wl::cli {

// --salvage: each file the Test found damaged is switched to salvage (legacy::SalvageDamagedFiles)
// and its findings in `reach` replaced by the walk after the switch (sound, or still damaged
// by the records salvage could not recover). Each salvage is told on `err`, one line per file;
// a file that could not be opened for salvage keeps its damage (the record manager's report
// went to the files' reports). Answers the report's account of the salvaged files.
std::vector<SalvagedFile> SalvageDamagedFiles(legacy::LegacyFileSet& files,
                                              legacy::FileSetReach& reach, std::FILE* err);

// Without --salvage: one line on `err` per damaged file that names the option.
void SuggestSalvage(const legacy::FileSetReach& reach, std::FILE* err);

}  // namespace wl::cli
