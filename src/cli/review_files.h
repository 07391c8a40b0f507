#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "conversion/supplied_values.h"

namespace wl::cli {

// The kinds of file a user reviews after a run.
enum class ReviewFile { kRejects, kChanges };

// The lines an interrupted run left in its rejects or changes file, carried into the file of
// the run that finishes it (--resume), so that the file holds both runs' lines, none twice.
//
// A rejects line is known by its whole text: the run that finishes offers every record again,
// so it writes again each line still true of the conversion, and a carried line stands for one
// such line. The interrupted run's count of the records it did not reach ("not_converted") and
// its rows lost with a failed commit ("Commit") are not carried: this run offers those records
// again and says what became of them. A changes line is known by its table, column and row key:
// a row is in the database once, whichever run stored it, and the line the interrupted run
// wrote for it stands (a value made from today's date keeps the day it was stored).
class CarriedLines {
 public:
  explicit CarriedLines(ReviewFile kind) : kind_(kind) {}

  // Hands `write` each line of the file at `path` that is carried, with its line break. Only
  // a regular file is read: no file, a link (which the new file replaces as a name) or a
  // device carries nothing. A line that is not one of this kind's, or longer than any such
  // line can be, is left out. On a failed read answers false and `error` says why.
  bool Carry(const std::string& path, const std::function<void(std::string_view)>& write,
             std::string& error);

  // True when `line` (one line with its break) is to be written: it is none of the carried
  // lines. A rejects line matched uses up the carried line it matches.
  bool Fresh(std::string_view line);

  // The supplied value of each carried changes line.
  struct CarriedValue {
    conversion::Table table;
    std::int16_t ordinal;
    conversion::Supply supply;
  };
  const std::vector<CarriedValue>& Values() const { return values_; }

  std::int64_t Carried() const { return carried_; }
  std::int64_t LeftOut() const { return leftOut_; }

 private:
  // The identity of a line of this kind in `identity` (and a changes line's value); false for
  // a line that is none, or for one of the interrupted run's that is not carried (`earlier`).
  bool Identify(std::string_view line, bool earlier, std::string& identity,
                CarriedValue& value) const;

  ReviewFile kind_;
  // By the hash of their identity: the count of carried lines not yet matched.
  std::unordered_map<std::size_t, std::uint32_t> lines_;
  std::vector<CarriedValue> values_;
  std::int64_t carried_ = 0;
  std::int64_t leftOut_ = 0;
};

}  // namespace wl::cli
