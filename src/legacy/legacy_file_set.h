#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "legacy/file_reach.h"
#include "legacy/file_salvage.h"
#include "legacy/fixed_text.h"
#include "legacy/gateway.h"
#include "legacy/status_report.h"
#include "util/status.h"

namespace wl::legacy {

// The source directory as the open paths use it: leading and trailing blanks (character 32
// only) removed, then one trailing "/" removed. Letter case is kept. A root "/" becomes the
// empty text.
std::string NormalizeDir(std::string_view text);

// The file the record manager's Open reads for `path`: the path itself when it exists;
// otherwise backslashes count as separators too and every component that does not exist as
// written is matched without regard to letter case in its directory. A failure carries the
// record manager's status (11 for an empty name, 12 when nothing matches).
util::Result<std::string> ResolveOldFilePath(std::string_view path);

// True exactly when the file at path can be opened for reading, found the way the record
// manager's Open finds it (ResolveOldFilePath). A directory is not a file. Never reports
// anything.
bool FileExists(std::string_view path);

// The four old files, index 0 to 3: vehicle, maintenance, part, image. Opens them through the
// gateway into its position blocks 0 to 3, counts their records and stops the record manager at the
// end of the program; failures go to the front end's reports as they happen.
//
// REQUIRES: gateway and reports outlive the file set.
class LegacyFileSet {
 public:
  LegacyFileSet(Gateway& gateway, FileSetReports& reports) : gateway_(gateway), reports_(reports) {}

  // Opens the four files in index order, each at NormalizeDir(sourceDir) followed by its file
  // name text ("/WL01.TBL " and so on, the blank ending the path), cut to the 128 characters
  // of openKeyBuffer. The first failure is reported with its file number (1 to 4) and stops
  // the sequence; files opened before stay open. True when all four opened.
  bool OpenLegacyFiles();

  // The record count of file index (0 to 3) from the Stat block. A failed Stat is reported with
  // the index itself as the file number and answers 0; so does an index outside 0 to 4. A
  // count beyond the signed 32-bit range cannot be a real file's: it is reported as the
  // record manager reports a damaged file (status 2) and answers 0, never a negative count.
  std::int32_t GetRecordCount(std::int16_t index);

  // Walks key 0 of open file index (0 to 3) from Get First to the first nonzero status and
  // counts the records reached; `recordCount` is what GetRecordCount answered for it. Uses the
  // file's position block but buffers of its own, so the gateway's record and key buffers stay
  // as they were. Shows nothing. An index outside 0 to 3 answers a walk that ended on
  // kStatusCallNotMade.
  FileReach WalkFile(std::int16_t index, std::int32_t recordCount);
  // Whether the walks of `file` are kept for the conversion (Gateway::KeepWalksOf); its walk
  // then also gives its pages' memory back.
  bool KeepsWalksOf(util::Table file) const { return gateway_.KeepsWalksOf(file); }

  // Switches the open file the Test found damaged (`damaged`, a WalkFile answer) to salvage:
  // the file is opened again at its path into its own position block with the open mode
  // kOpenSalvage, so that its key-0 reads and its Stat answer from the live records
  // in its data pages; then key 0 is walked again. A failed open is reported as
  // OpenLegacyFiles reports one, leaves the file open as it was and answers none. When the
  // record manager cannot tell its counts, they are the Test's record count and the records
  // the new walk reached.
  std::optional<FileSalvage> SalvageFile(const FileReach& damaged);

  // Stops the record manager; a failure is reported (the window: "Unable to close database.").
  void StopRecordManager();

  // The source directory exactly as the window read it; normalised afresh at every use.
  std::string sourceDir;
  // Stat's data buffer. Bytes 6 to 9 hold the record count, little-endian.
  std::array<std::uint8_t, 48> StatBlock{};
  // Stat's key buffer, 255 blanks before every Stat.
  FixedText<255> statKeyBuffer;

 private:
  // Opens the file into its position block with the given open mode; reports a failure with
  // its file number (1 to 4) and answers the status.
  std::int16_t OpenFile(util::Table file, std::int16_t mode);

  Gateway& gateway_;
  FileSetReports& reports_;
};

}  // namespace wl::legacy
