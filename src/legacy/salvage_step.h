#pragma once

#include <array>
#include <optional>
#include <vector>

#include "legacy/file_reach.h"
#include "legacy/file_salvage.h"
#include "legacy/legacy_file_set.h"

namespace wl::legacy {

// The answer to the salvage question of one damaged file.
enum class SalvageChoice {
  kSalvage,  // switch the file to salvage
  kSkip,     // keep it as it is, and ask about the next one
  kStop,     // ask nothing more: the front end gives up what the question was asked for
};

// What the salvage step asks and tells the front end that runs it.
class SalvageEvents {
 public:
  virtual ~SalvageEvents() = default;
  // Asked for each damaged file not switched yet.
  virtual SalvageChoice AskSalvage(const FileReach& damaged) = 0;
  // Around the switch of one file: reading a large file from its pages takes a while.
  virtual void SalvageStarting(const FileReach& damaged) = 0;
  // `salvage` is none when the file could not be opened for salvage: the file set's reports
  // have been told why, and the file keeps its damage.
  virtual void SalvageEnded(const FileReach& damaged,
                            const std::optional<FileSalvage>& salvage) = 0;
};

// The files switched to salvage since the last Test, by file index.
using SalvagedSet = std::array<bool, kFileCount>;

// Switches each damaged file of `findings` that `switched` does not mark yet and the front end
// agrees to (LegacyFileSet::SalvageFile), in file order: its findings are replaced by the walk
// after the switch and `switched` marks it. Answers the salvages made.
std::vector<FileSalvage> SalvageDamagedFiles(LegacyFileSet& files, FileSetReach& findings,
                                             SalvagedSet& switched, SalvageEvents& events);

}  // namespace wl::legacy
