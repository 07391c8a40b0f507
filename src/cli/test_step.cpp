#include "cli/test_step.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Why the folder of the old files keeps the vehicle file from being found, when it is the
// folder: not there (also when its letter case is ignored, as the record manager ignores it), not
// a folder, or one this user may not enter. None for a folder that can be searched.
std::optional<std::string> FolderProblem(const std::string& sourceDir) {
  const std::string folder = sourceDir.empty() ? std::string(".") : sourceDir;
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) {
    const int error = errno;
    if (error == ENOENT && legacy::ResolveOldFilePath(folder).ok()) return std::nullopt;
    if (error == ENOENT || error == ENOTDIR)
      return fmt::format("the folder {} does not exist; name the folder that holds WL01.TBL",
                         folder);
    return fmt::format("the folder {} cannot be reached: {}", folder, std::strerror(error));
  }
  if (!S_ISDIR(info.st_mode))
    return fmt::format("{} is not a folder; name the folder that holds WL01.TBL", folder);
  if (::access(folder.c_str(), X_OK) != 0) {
    return fmt::format(
        "the folder {} cannot be entered: {}; give this user permission to read and search it",
        folder, std::strerror(errno));
  }
  return std::nullopt;
}

// Why a vehicle file that FileExists refused cannot be used: not there at all (as the record
// manager looks for it), or there but not readable as a file.
std::string Unusable(const std::string& sourceDir, const std::string& path) {
  const util::Result<std::string> resolved = legacy::ResolveOldFilePath(path);
  if (!resolved.ok()) return FolderProblem(sourceDir).value_or("the vehicle file is not there");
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
  return fmt::format("{}: {}; nothing was opened or changed", vehicleFile,
                     Unusable(sourceDir, vehicleFile));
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
