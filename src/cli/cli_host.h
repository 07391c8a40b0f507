#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "cli/progress_line.h"
#include "legacy/status_report.h"

namespace wl::cli {

// Writes `text` and flushes it, so that it reaches the terminal before whatever follows.
void WriteText(std::FILE* file, std::string_view text);

// One line of wrenlog-convert's own on `err`: "wrenlog-convert: " and the text.
void WriteError(std::FILE* err, std::string_view text);

// What wrenlog-convert tells of the problems the layers below report: each goes to stderr as
// "title: text" (each lone carriage return a line break), and is kept for the run's report.
class CliReports final : public legacy::FileSetReports {
 public:
  explicit CliReports(std::FILE* err) : err_(err) {}

  void Problem(std::string_view title, std::string_view text);

  // The old files' failures, titled as the window titles their boxes.
  void OnDbStatus(std::string_view message) override { Problem("Database Information", message); }
  void OnCloseFailed() override { Problem("Critical Error", "Unable to close database."); }

  // A problem erases the progress line first, so that it starts on a line of its own.
  void SetProgressLine(ProgressLine* line) { progressLine_ = line; }

  // The problems told, as "title: text", for the run's report: the first few only, so that
  // a run that reports at every record cannot grow this without bound.
  const std::vector<std::string>& Problems() const { return problems_; }
  static constexpr std::size_t kMaxProblems = 32;

 private:
  std::FILE* err_;
  std::vector<std::string> problems_;
  ProgressLine* progressLine_ = nullptr;
};

}  // namespace wl::cli
