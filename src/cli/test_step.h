#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "cli/cli_host.h"
#include "cli/tables.h"
#include "legacy/file_reach.h"
#include "legacy/legacy_file_set.h"
#include "legacy/test_step.h"

namespace wl::cli {

// Why the vehicle file of `sourceDir` cannot be used, as a complete message ("...; nothing was
// opened or changed"), or none when the record manager finds it.
std::optional<std::string> VehicleFileProblem(const std::string& sourceDir);

// The Test (legacy::TestOldFiles) as the terminal tells it: each count printed to `out` as the
// window's counters show it, as soon as it is known; then each damage found, as the window
// shows it. None when the files did not open: the reports have then been told why, ending
// with "Unable to open database.".
std::optional<legacy::TestFindings> RunTestStep(legacy::LegacyFileSet& files, CliReports& reports,
                                                std::FILE* out);

}  // namespace wl::cli
