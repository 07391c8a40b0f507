#include "cli/cli_host.h"

namespace wl::cli {

void CliHost::ShowMessage(std::string_view text, std::string_view title, host::Icon icon) {
  if (progressLine_ != nullptr) progressLine_->Erase();
  if (icon != host::Icon::Information || title != "Information") {
    TerminalHost::ShowMessage(text, title, icon);
    return;
  }
  lastInformation_.assign(text);
  std::string line(text);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), out_);
  std::fflush(out_);
}

}  // namespace wl::cli
