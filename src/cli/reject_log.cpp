#include "cli/reject_log.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>

#include "cli/json_text.h"

namespace wl::cli {

std::string FormatRejectLine(const Reject& reject) {
  std::string out = "{\"table\":";
  if (reject.table.empty()) {
    out += "null";
  } else {
    AppendJsonString(out, reject.table);
  }
  out += ",\"vehicle_key\":";
  AppendJsonString(out, reject.vehicleKey);
  if (reject.eventDate) {
    out += ",\"event_date\":";
    AppendJsonString(out, *reject.eventDate);
  }
  if (reject.eventNumber) {
    out += ",\"event_number\":";
    AppendJsonString(out, *reject.eventNumber);
  }
  out += ",\"statement\":";
  if (reject.ordinal) {
    out += fmt::format("{}", *reject.ordinal);
  } else {
    AppendJsonString(out, reject.statement);
  }
  out += ",\"message\":";
  AppendJsonString(out, reject.message);
  out += "}\n";
  return out;
}

RejectLog::~RejectLog() {
  if (file_ != nullptr) std::fclose(file_);
}

bool RejectLog::Open(const std::string& path, std::string& error) {
  file_ = std::fopen(path.c_str(), "w");
  if (file_ == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  path_ = path;
  return true;
}

void RejectLog::Write(const Reject& reject) {
  if (file_ == nullptr) return;
  const std::string line = FormatRejectLine(reject);
  if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() && writeErrno_ == 0)
    writeErrno_ = errno != 0 ? errno : EIO;
  ++count_;
}

bool RejectLog::Close(std::string& error) {
  if (file_ == nullptr) return true;
  if (std::fflush(file_) != 0 && writeErrno_ == 0) writeErrno_ = errno;
  if (std::fclose(file_) != 0 && writeErrno_ == 0) writeErrno_ = errno;
  file_ = nullptr;
  if (writeErrno_ != 0) {
    error = std::strerror(writeErrno_);
    return false;
  }
  return true;
}

}  // namespace wl::cli
