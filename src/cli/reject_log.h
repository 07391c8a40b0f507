#pragma once

#include <cstdio>
#include <string>

#include "cli/review_files.h"
#include "conversion/observers.h"
#include "review/rejects.h"
#include "util/output_file.h"

namespace wl::cli {

using review::Reject;

// The JSON object of one reject, followed by a line break.
std::string FormatRejectLine(const Reject& reject);

// The --rejects file: one JSON object per line, put in place complete by Close (see
// util::OutputFile). A failed write is remembered; the conversion goes on and Close answers it.
class RejectLog {
 public:
  // On failure answers false and `error` says why.
  bool Open(const std::string& path, std::string& error);
  // Writes to standard output (see util::OutputFile::OpenStream).
  void OpenStream(std::FILE* stream) { file_.OpenStream(stream); }
  // With --resume: the interrupted run's lines at `path` go first, and a line of this run
  // already among them is not written again (see CarriedLines). On failure answers false and
  // `error` says why.
  bool Carry(CarriedLines& carried, const std::string& path, std::string& error);
  void Write(const Reject& reject);
  // Puts the file in place; answers false when any part of it could not be written.
  bool Close(std::string& error);
  // Leaves no rejects file: for a run that never started converting.
  void Discard() { file_.Discard(); }
  bool IsOpen() const { return file_.IsOpen(); }

 private:
  util::OutputFile file_;
  CarriedLines* carried_ = nullptr;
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
