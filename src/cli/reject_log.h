#pragma once

#include <cstdio>
#include <optional>
#include <string>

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
  std::string statement;  // "AddNew" or "Update" when there is no ordinal
  std::string message;    // the database's own words
};

// The JSON object of one reject, followed by a line break.
std::string FormatRejectLine(const Reject& reject);

// The --rejects file: one JSON object per line. Owns the file; a failed write is remembered
// (the conversion goes on; the caller reports the error at the end).
class RejectLog {
 public:
  RejectLog() = default;
  RejectLog(const RejectLog&) = delete;
  RejectLog& operator=(const RejectLog&) = delete;
  ~RejectLog();

  // Creates or truncates the file. On failure answers false and `error` says why.
  bool Open(const std::string& path, std::string& error);
  void Write(const Reject& reject);
  // Flushes and closes; answers false when any write failed.
  bool Close(std::string& error);
  bool IsOpen() const { return file_ != nullptr; }
  long Count() const { return count_; }

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
  long count_ = 0;
  int writeErrno_ = 0;
};

}  // namespace wl::cli
