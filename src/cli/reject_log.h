#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/output_file.h"
#include "conversion/observers.h"

namespace wl::cli {

// One statement of a conversion that the database refused. Texts are UTF-8.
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

// Every failed statement of a run, as one line of the --rejects file.
class RejectWriter : public conversion::FailureObserver {
 public:
  explicit RejectWriter(RejectLog& log) : log_(log) {}

  void OnFailure(const conversion::Failure& failure) override;

 private:
  RejectLog& log_;
};

}  // namespace wl::cli
