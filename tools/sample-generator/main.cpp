// wrenlog-sample: writes a believable set of the four old Wrenlog files for demonstrations,
// tests and benchmarks.
#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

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
  app.add_option("DIR", dir, "Directory to write into (created when missing)")->required();
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : 2;
  }

  std::error_code ec;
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
