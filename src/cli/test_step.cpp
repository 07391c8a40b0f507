#include "cli/test_step.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "cli/cli_host.h"
#include "util/counter_text.h"
#include "util/unique_fd.h"

namespace wl::cli {
namespace {

std::string_view CounterCaption(conversion::Table table) {
  constexpr PerTable<std::string_view> kCaptions = {
      {"Vehicle Records", "Maintenance Records", "Parts Records", "Image Records"}};
  return kCaptions[table];
}

// Why a vehicle file that FileExists refused cannot be used: not there at all (as the record
// manager looks for it), or there but not readable as a file.
std::string Unusable(const std::string& path) {
  const util::Result<std::string> resolved = legacy::ResolveOldFilePath(path);
  if (!resolved.ok()) return "the vehicle file is not there";
  const util::UniqueFd fd(::open(resolved->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return fmt::format("the vehicle file cannot be read: {}", std::strerror(errno));
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0)
    return fmt::format("the vehicle file cannot be read: {}", std::strerror(errno));
  if (S_ISDIR(info.st_mode))
    return fmt::format("the vehicle file cannot be read: {}", std::strerror(EISDIR));
  return "the vehicle file cannot be read: it is not a regular file";
}

}  // namespace

std::optional<std::string> VehicleFileProblem(const std::string& sourceDir) {
  const std::string vehicleFile = sourceDir + "/WL01.TBL";
  if (legacy::FileExists(vehicleFile)) return std::nullopt;
  return fmt::format("{}: {}; nothing was opened or changed", vehicleFile, Unusable(vehicleFile));
}

std::optional<legacy::TestFindings> RunTestStep(legacy::LegacyFileSet& files, CliReports& reports,
                                                std::FILE* out) {
  const std::optional<legacy::TestFindings> findings =
      legacy::TestOldFiles(files, [out](conversion::Table table, std::int32_t count) {
        WriteText(out, fmt::format("{}: {}\n", CounterCaption(table), util::CounterText(count)));
      });
  if (!findings) {
    reports.Problem("Critical Error", "Unable to open database.");
    return std::nullopt;
  }
  // Converting goes on with what can be read.
  for (const legacy::FileReach& reach : findings->reach) {
    if (reach.Damaged()) reports.Problem(legacy::kDamageTitle, legacy::DamageMessage(reach));
  }
  return findings;
}

}  // namespace wl::cli
