/*
 * Writes wrenlog-convert's own lines and the problems reported to it, each flushed at once;
 * CliReports prints every problem and keeps the first few.
 */
#include "cli/cli_host.h"

#include <fmt/format.h>

#include "util/text.h"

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
  std::string problem = std::string(title) + ": ";
  util::AppendWithLineFeeds(text, problem);
  WriteText(err_, problem + '\n');
  // Past kMaxProblems a problem is still printed but no longer kept.
  if (problems_.size() < kMaxProblems) problems_.push_back(std::move(problem));
}

}  // namespace wl::cli
