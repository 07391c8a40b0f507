#pragma once

#include <string>

#include "legacy/engine_facts.h"
#include "legacy/file_reach.h"

namespace wl::legacy {

// What switching one damaged old file to salvage gave: the record manager's counts, and key 0
// walked again as the conversion will read it.
//
// The walk is sound when it reaches at least the records the header claims. When it reaches
// fewer, salvage could not recover the rest (they sat on pages that are not sound data pages):
// the walk then keeps the ending read that found the damage, so it stays damaged and those
// records are counted as not reached, as a damaged file's are.
struct FileSalvage {
  SalvageCounts counts;
  FileReach reach;
};

// The walk after a switch to salvage as FileSalvage describes it, from the damaged walk the
// Test found and the new walk.
FileReach SalvagedReach(const FileReach& damaged, const FileReach& walked);

// Asks whether a file the Test found damaged should be read from its data pages instead;
// lines parted by lone carriage returns, as the damage message's.
std::string SalvageQuestion(const FileReach& damaged);

// One line on what the salvage of a file found: the file's name, the records its header
// claims, those salvaged, those read without their variable part, the pages skipped as
// damaged, and the records left behind.
std::string SalvageSummary(const FileSalvage& salvage);

// The line in place of the summary for a file that could not be opened for salvage.
std::string SalvageFailedLine(int fileIndex);

}  // namespace wl::legacy
