#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "cli/progress_line.h"
#include "platform/host/terminal_host.h"

namespace wl::cli {

// Writes `text` and flushes it, so that it reaches the terminal before whatever follows.
void WriteText(std::FILE* file, std::string_view text);

// One line of wrenlog-convert's own on `err`: "wrenlog-convert: " and the text.
void WriteError(std::FILE* err, std::string_view text);

// The terminal host as wrenlog-convert uses it: reports and errors go to stderr as
// "title: text", but an information box (the conversion's closing summary) is the result of
// the run, so its text goes to stdout, alone on one line, exactly as the window shows it.
class CliHost : public host::TerminalHost {
 public:
  CliHost(std::FILE* out, std::FILE* err) : TerminalHost(err), out_(out) {}

  void ShowMessage(std::string_view text, std::string_view title, host::Icon icon) override;

  // A message erases the progress line first, so that it starts on a line of its own.
  void SetProgressLine(ProgressLine* line) { progressLine_ = line; }

  // Every other message, as "title: text", for the run's report: the first few only, so that
  // a run that reports at every record cannot grow this without bound.
  const std::vector<std::string>& Problems() const { return problems_; }
  static constexpr std::size_t kMaxProblems = 32;

 private:
  std::FILE* out_;
  std::vector<std::string> problems_;
  ProgressLine* progressLine_ = nullptr;
};

}  // namespace wl::cli
