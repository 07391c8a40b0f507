#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "legacy/gateway.h"

namespace wl::legacy {

// How far a walk of key 0 got through one old file. A walk ends on end of file (9) in a sound
// file; any other ending status means the file is damaged and the records after the damage
// cannot be read. Records the walk does not reach in a sound file are not damage: the format
// lets a record stay out of an index when its key is the null value.
struct FileReach {
  int fileIndex = 0;             // 0 to 3: vehicle, maintenance, part, image
  std::int32_t recordCount = 0;  // Stat's count; 0 when the Stat failed
  std::int64_t reached = 0;      // records read before the walk ended
  // The read that ended the walk, and what it answered.
  std::int16_t endOperation = kOpGetFirst;
  std::int16_t endStatus = kStatusEndOfFile;
  // False when only the ending read is known, not the counts (damage met by a conversion's
  // read, which does not count a file's records).
  bool counted = true;

  bool Damaged() const { return endStatus != kStatusEndOfFile; }
  // The records the damage keeps from being read: Stat's count minus those reached, at least
  // 1 for a damaged file; 0 for a sound one.
  std::int64_t NotReached() const {
    if (!Damaged()) return 0;
    const std::int64_t missing = std::int64_t{recordCount} - reached;
    return missing > 0 ? missing : 1;
  }
};

// The Test's findings on the four old files, in index order.
using FileSetReach = std::array<FileReach, kFileCount>;

// "WL01.TBL" to "WL04.TBL" for file index 0 to 3; empty for any other index.
std::string_view LegacyFileName(int fileIndex);

// The title of the box that shows a damaged file.
inline constexpr std::string_view kDamageTitle = "Database Information";

// The message on a damaged old file, in the words of the "Database Information" report:
// status, operation and file number (1 to 4) on the first line, the file's name, the counts
// when known, the status's explanation, and what the damage means for the conversion. Lines
// are parted by lone carriage returns. Before a conversion (`notReached` none) it tells how
// far reading in key order got; after one, `notReached` is how many of the file's records
// neither the conversion nor that reading could read.
std::string DamageMessage(const FileReach& reach,
                          std::optional<std::int64_t> notReached = std::nullopt);

}  // namespace wl::legacy
