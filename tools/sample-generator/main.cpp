// wrenlog-sample: writes a believable set of the four old Wrenlog files for demonstrations,
// tests and benchmarks.
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/host/host.h"
#include "sample_set.h"

namespace {

// A whole number option read in decimal only: CLI11 would take "010" as octal eight and "0x10"
// as sixteen, and a minus sign on an unsigned count as a huge number.
template <class T>
CLI::Option* AddDecimalOption(CLI::App& app, const std::string& name, T& target,
                              const std::string& description, T least, T most) {
  auto parse = [](const std::string& text, T& value) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, 10);
    return error == std::errc() && stop == end;
  };
  auto* option = app.add_option_function<std::string>(
      name,
      [&target, parse](const std::string& text) {
        T value{};
        if (parse(text, value)) target = value;
      },
      description);
  option->type_name("UINT")->default_str(std::to_string(target));
  option->check(CLI::Validator(
      [parse, least, most](std::string& text) {
        T value{};
        if (parse(text, value) && value >= least && value <= most) return std::string();
        return fmt::format("'{}' is not a whole number from {} to {}", text, least, most);
      },
      ""));
  return option;
}

// The old files already in `dir`, by their names there. The record manager finds its files
// whatever their letter case, so "wl01.tbl" is the vehicle file of an installation too.
std::vector<std::string> OldFilesIn(const std::string& dir) {
  std::vector<std::string> found;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    std::string upper = name;
    for (char& c : upper) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    if (upper == "WL01.TBL" || upper == "WL02.TBL" || upper == "WL03.TBL" || upper == "WL04.TBL")
      found.push_back(std::move(name));
  }
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  wl::sample::SampleOptions options;
  std::string dir;
  CLI::App app{
      "Writes WL01.TBL to WL04.TBL (vehicles, maintenance events, parts, pictures) into DIR: "
      "real Btrieve files, key 0 of each beginning with the vehicle key. The same seed gives "
      "the same files.",
      "wrenlog-sample"};
  // A vehicle with its events, parts and pictures takes about 100 KB while the files are
  // built; the cap keeps a mistyped count from exhausting the machine's memory.
  const wl::host::Version v = wl::host::BuildVersion();
  app.set_version_flag("--version",
                       fmt::format("wrenlog-sample {}.{}.{}", v.major, v.minor, v.revision));
  AddDecimalOption(app, "--vehicles", options.vehicles,
                   "Number of vehicles (about 50 events each), at most 50000", 0, 50000);
  AddDecimalOption(app, "--seed", options.seed, "Seed of the pseudo-random contents",
                   std::uint64_t{0}, UINT64_MAX);
  app.add_flag("--edge-cases", options.edgeCases,
               "Mix in blank and invalid values, odd keys, duplicates and accented letters");
  bool force = false;
  app.add_flag("--force", force,
               "Write into DIR even when it already holds old files (they are replaced)");
  app.add_option("DIR", dir, "Directory to write into (created when missing)")->required();
  app.footer(
      "Exit status:\n"
      "  0  the four files were written\n"
      "  1  they could not be written (the reason is on stderr)\n"
      "  2  a usage error, or DIR already holds old files and --force was not given; nothing "
      "was written");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : 2;
  }

  // A folder with old files in it is most likely an installation someone means to convert:
  // replacing its files would destroy the data the converter exists to save.
  if (const std::vector<std::string> existing = OldFilesIn(dir); !existing.empty() && !force) {
    fmt::print(stderr,
               "wrenlog-sample: {}: already holds {}; nothing was written. Choose an empty "
               "folder, or give --force to replace them.\n",
               dir, fmt::join(existing, ", "));
    return 2;
  }

  std::error_code ec;
  // Replaced means gone: an old file under another letter case would otherwise stay beside the
  // new one, and the record manager might open either.
  for (const std::string& name : OldFilesIn(dir)) {
    if (name != "WL01.TBL" && name != "WL02.TBL" && name != "WL03.TBL" && name != "WL04.TBL")
      std::filesystem::remove(std::filesystem::path(dir) / name, ec);
  }
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    fmt::print(stderr, "wrenlog-sample: {}: cannot create the directory: {}\n", dir, ec.message());
    return 1;
  }
  const wl::sample::SampleSet set = wl::sample::GenerateSampleSet(options);
  const auto status = wl::sample::WriteSampleSet(dir, set);
  if (!status.ok) {
    fmt::print(stderr, "wrenlog-sample: {}\n", status.message);
    return 1;
  }
  fmt::print("{}/WL01.TBL: {} vehicle records\n", dir, set.vehicles.size());
  fmt::print("{}/WL02.TBL: {} maintenance records\n", dir, set.maintenance.size());
  fmt::print("{}/WL03.TBL: {} part records\n", dir, set.parts.size());
  fmt::print("{}/WL04.TBL: {} image records\n", dir, set.images.size());
  return 0;
}
