#include "platform/host/terminal_host.h"

#include <string>

namespace wl::host {

void TerminalHost::ShowMessage(std::string_view text, std::string_view title, Icon) {
  std::string line(title);
  line += ": ";
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r') {
      // A CR LF pair is already a line break; only a lone CR needs turning into one.
      if (i + 1 < text.size() && text[i + 1] == '\n') continue;
      c = '\n';
    }
    line += c;
  }
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), out_);
  std::fflush(out_);
}

bool TerminalHost::AskYesNo(std::string_view text, std::string_view title, Icon icon) {
  ShowMessage(text, title, icon);
  ShowMessage("No (the command line asks nothing; its options decide)", title, icon);
  return false;
}

}  // namespace wl::host
