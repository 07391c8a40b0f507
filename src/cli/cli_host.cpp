#include "cli/cli_host.h"

#include <fmt/format.h>

namespace wl::cli {

void WriteText(std::FILE* file, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), file);
  std::fflush(file);
}

void WriteError(std::FILE* err, std::string_view text) {
  WriteText(err, fmt::format("wrenlog-convert: {}\n", text));
}

void CliReports::Problem(std::string_view title, std::string_view text) {
  if (progressLine_ != nullptr) progressLine_->Erase();
  // As the terminal shows it: a lone carriage return is a line break.
  std::string problem = std::string(title) + ": ";
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      problem += text[i];
    } else if (i + 1 == text.size() || text[i + 1] != '\n') {
      problem += '\n';
    }
  }
  WriteText(err_, problem + '\n');
  if (problems_.size() < kMaxProblems) problems_.push_back(std::move(problem));
}

}  // namespace wl::cli
