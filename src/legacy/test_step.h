#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "legacy/file_reach.h"
#include "legacy/legacy_file_set.h"
#include "util/table.h"

namespace wl::legacy {

// What the Test learnt of the old files.
struct TestFindings {
  util::PerTable<std::int32_t> recordCounts;  // as Stat counted them
  FileSetReach reach{};                       // how far a walk in key order got through each file

  // No file was found damaged.
  bool Sound() const;
};

// Step 2 of the workflow, for both front ends: opens the four files, counts each file's
// records (telling `counted` of each count as soon as it is known, so that the front end can
// show it before the next file is asked), then reads each file whole in key order. None when
// the files did not open; the file set's reports have then been told why. A damage found is
// in the findings only: the front end shows it.
std::optional<TestFindings> TestOldFiles(
    LegacyFileSet& files, const std::function<void(util::Table, std::int32_t)>& counted);

}  // namespace wl::legacy
