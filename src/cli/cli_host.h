#pragma once

#include <cstdio>
#include <string>

#include "platform/host/terminal_host.h"

namespace wl::cli {

// The terminal host as wrenlog-convert uses it: reports and errors go to stderr as
// "title: text", but an information box (the conversion's closing summary) is the result of
// the run, so its text goes to stdout, alone on one line, exactly as the window shows it.
class CliHost : public host::TerminalHost {
 public:
  CliHost(std::FILE* out, std::FILE* err) : TerminalHost(err), out_(out) {}

  void ShowMessage(std::string_view text, std::string_view title, host::Icon icon) override;

  // The text of the last information box, or empty.
  const std::string& LastInformation() const { return lastInformation_; }

 private:
  std::FILE* out_;
  std::string lastInformation_;
};

}  // namespace wl::cli
