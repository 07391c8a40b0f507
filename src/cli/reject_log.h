#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/output_file.h"
#include "conversion/observers.h"

namespace wl::cli {

// One old record, or a count of them, that did not become a row: a statement of a conversion
// that the database refused ("refused"), a record the walk never offered ("unmatched"), the
// records of a damaged file that could not be read ("not_reached"), or those a stopped run
// did not reach ("not_converted"). Texts are UTF-8.
struct Reject {
  std::string table;  // empty for a statement of the run as a whole (the final commit)
  // The old record's linking fields, trimmed; a vehicle has no event date or number.
  std::string vehicleKey;
  std::optional<std::string> eventDate;
  std::optional<std::string> eventNumber;
  // The column ordinal whose value was refused, or none when the statement was the start
  // ("AddNew") or the store ("Update") of the row.
  std::optional<int> ordinal;
  std::string statement;    // "AddNew", "Value", "Update", "Commit", "Flush", a read ...
  std::string message;      // the database's own words
  std::string column = {};  // the name of the column of `ordinal`, when known
  // For a statement on a row: the old record's fields by name, and for a part or picture the
  // maintenance record's linking fields it took (name, text).
  std::vector<std::pair<std::string, std::string>> record = {};
  std::vector<std::pair<std::string, std::string>> event = {};
  // For a row refused as a duplicate key whose stored row was found: whether it is a copy of
  // that row, and when not, the columns that differ.
  std::optional<bool> sameAsStored = {};
  std::vector<std::string> differs = {};
  std::string outcome = "refused";  // "refused", "unmatched", "not_reached", "not_converted"
  // The old record's address (Get Position), where it has one.
  std::optional<std::uint32_t> position = std::nullopt;
  // A line on more than one record: how many.
  std::optional<std::int64_t> count = std::nullopt;
  std::string reason = {};  // why a record was not offered or not read
  // Records not reached: the old file, and the read that met its damage.
  std::string file = {};
  std::optional<int> status = std::nullopt;
  std::optional<int> operation = std::nullopt;
  std::optional<std::vector<std::uint32_t>> pages = std::nullopt;  // none: not known
};

// The JSON object of one reject, followed by a line break.
std::string FormatRejectLine(const Reject& reject);

// The --rejects file: one JSON object per line, put in place complete by Close (see
// OutputFile). A failed write is remembered; the conversion goes on and Close answers it.
class RejectLog {
 public:
  // On failure answers false and `error` says why.
  bool Open(const std::string& path, std::string& error);
  void Write(const Reject& reject);
  // Puts the file in place; answers false when any part of it could not be written.
  bool Close(std::string& error);
  // Leaves no rejects file: for a run that never started converting.
  void Discard() { file_.Discard(); }
  bool IsOpen() const { return file_.IsOpen(); }

 private:
  OutputFile file_;
};

// Every failed statement of a run, and every old record it did not make a row of, as lines of
// the --rejects file.
class RejectWriter : public conversion::FailureObserver {
 public:
  explicit RejectWriter(RejectLog& log) : log_(log) {}

  void OnFailure(const conversion::Failure& failure) override;
  void OnUnconverted(const conversion::Unconverted& records) override;

 private:
  RejectLog& log_;
};

}  // namespace wl::cli
