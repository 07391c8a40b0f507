/*
 * Answers salvage for --salvage and, without it, points the user to the option.
 * SalvageDamagedFiles hands the legacy salvage an event sink that agrees to salvage every damaged
 * file and writes one line per file to `err`: a summary line, or a failure line when salvage
 * produced nothing. Each summary's report entry is collected and returned.
 */
#include "cli/salvage_step.h"

#include <fmt/format.h>

#include "cli/cli_host.h"
#include "legacy/salvage_step.h"
#include "review/report_assembly.h"

namespace wl::cli {

namespace {

// The option has answered the question already: every damaged file is salvaged.
class SalvageLines final : public legacy::SalvageEvents {
 public:
  explicit SalvageLines(std::FILE* err) : err_(err) {}

  legacy::SalvageChoice AskSalvage(const legacy::FileReach&) override {
    return legacy::SalvageChoice::kSalvage;
  }
  void SalvageStarting(const legacy::FileReach&) override {}
  void SalvageEnded(const legacy::FileReach& damaged,
                    const std::optional<legacy::FileSalvage>& salvage) override {
    // A failed salvage adds no entry, so the returned list holds only the files actually salvaged.
    if (!salvage) {
      WriteError(err_, legacy::SalvageFailedLine(damaged.fileIndex));
      return;
    }
    WriteError(err_, legacy::SalvageSummary(*salvage));
    salvaged.push_back(review::SalvagedFileOf(*salvage));
  }

  std::vector<SalvagedFile> salvaged;

 private:
  std::FILE* err_;
};

}  // namespace

std::vector<SalvagedFile> SalvageDamagedFiles(legacy::LegacyFileSet& files,
                                              legacy::FileSetReach& reach, std::FILE* err) {
  SalvageLines lines(err);
  legacy::SalvagedSet switched{};
  legacy::SalvageDamagedFiles(files, reach, switched, lines);
  return std::move(lines.salvaged);
}

void SuggestSalvage(const legacy::FileSetReach& reach, std::FILE* err) {
  // Only damaged files get a line; sound ones print nothing.
  for (const legacy::FileReach& found : reach) {
    if (!found.Damaged()) continue;
    WriteError(err, fmt::format("{}: --salvage reads this file's records from its data pages "
                                "instead of its damaged index",
                                legacy::LegacyFileName(found.fileIndex)));
  }
}

}  // namespace wl::cli
