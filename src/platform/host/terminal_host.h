#pragma once

#include <cstdio>

#include "platform/host/host.h"

namespace wl::host {

// The host of the command line. A message goes to the error stream as "title: text", each
// lone carriage return shown as a line break; the pointer and the yield show nothing.
// A question is shown as a message and answered No, with a line that says so: the command
// line asks nothing (a run may have no one at its terminal, and must never wait for one); its
// options decide instead.
class TerminalHost : public Host {
 public:
  explicit TerminalHost(std::FILE* out = stderr) : out_(out) {}

  void ShowMessage(std::string_view text, std::string_view title, Icon icon) override;
  bool AskYesNo(std::string_view text, std::string_view title, Icon icon) override;
  Answer AskYesNoCancel(std::string_view text, std::string_view title, Icon icon) override;
  void SetPointer(Pointer) override {}
  void Yield() override {}
  Date Today() override { return LocalToday(); }
  std::string ProgramDirectory() override { return ExecutableDirectory(); }
  Version ProgramVersion() override { return BuildVersion(); }

 private:
  std::FILE* out_;
};

}  // namespace wl::host
