/*
 * Writes each box to the stream given at construction as one flushed line. Every question is
 * printed, then answered by the host itself with a second line that names the answer.
 */
#include "platform/host/terminal_host.h"

#include <string>

#include "util/text.h"

namespace wl::host {

void TerminalHost::ShowMessage(std::string_view text, std::string_view title, Icon) {
  std::string line(title);
  line += ": ";
  util::AppendWithLineFeeds(text, line);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), out_);
  // Flushed at once, so the line appears in order even when the stream is redirected to a buffered
  // file.
  std::fflush(out_);
}

bool TerminalHost::AskYesNo(std::string_view text, std::string_view title, Icon icon) {
  ShowMessage(text, title, icon);
  // Shown through ShowMessage, so it prints as "title: No (...)".
  ShowMessage("No (the command line asks nothing; its options decide)", title, icon);
  return false;
}

Answer TerminalHost::AskYesNoCancel(std::string_view text, std::string_view title, Icon icon) {
  ShowMessage(text, title, icon);
  ShowMessage("Cancel (the command line asks nothing; its options decide)", title, icon);
  return Answer::kCancel;
}

}  // namespace wl::host
