#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "cli/cli_host.h"
#include "cli/tables.h"
#include "legacy/file_reach.h"
#include "legacy/legacy_file_set.h"

namespace wl::cli {

// What the Test learnt of the old files.
struct TestFindings {
  PerTable<std::int32_t> recordCounts;  // as Stat counted them, each shown on stdout
  legacy::FileSetReach reach{};         // how far a walk in key order got through each file
};

// Why the vehicle file of `sourceDir` cannot be used, as a complete message ("...; nothing was
// opened or changed"), or none when the record manager finds it.
std::optional<std::string> VehicleFileProblem(const std::string& sourceDir);

// Step 2 of the window, with its messages: the four files are opened and their records counted,
// each count printed to `out` as the window's counters show it; then each file is read whole in
// key order, and a damage met is shown through the host. None when the files did not open (the
// host has then shown why, ending with "Unable to open database.").
std::optional<TestFindings> TestOldFiles(legacy::LegacyFileSet& files, CliReports& reports,
                                         std::FILE* out);

}  // namespace wl::cli
