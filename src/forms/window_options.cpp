/*
 * Parses the converter's command line with CLI11 before any window is made. Qt's standard options
 * and their values are removed from a copy of argv so CLI11 does not refuse them, and the rest is
 * parsed into a WindowOptions. Help, version and usage errors are turned into texts and an exit
 * status, and options is left empty.
 */
#include "forms/window_options.h"

#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <sstream>
#include <string_view>
#include <vector>

#include "platform/host/host.h"

namespace wl::forms {

namespace {

// The status for every parse outcome whose CLI11 code is not 0, as the footer promises.
constexpr int kUsageExit = 2;

// The options every Qt program understands; they are left for QApplication to read.
constexpr std::array<std::string_view, 5> kQtFlags = {"-reverse", "-widgetcount", "-nograb",
                                                      "-dograb", "-sync"};
// Options that take a value, given either as the next argument or after '='.
constexpr std::array<std::string_view, 12> kQtOptionsWithValue = {
    "-platform",        "-platformpluginpath", "-platformtheme", "-plugin",
    "-qwindowgeometry", "-qwindowicon",        "-qwindowtitle",  "-session",
    "-display",         "-geometry",           "-style",         "-stylesheet"};

bool Contains(const auto& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// argv without Qt's own options (and their values), for CLI11.
std::vector<const char*> WithoutQtOptions(int argc, const char* const* argv) {
  std::vector<const char*> kept;
  for (int i = 0; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // The part before any '=': "-style=fusion" is matched as "-style" and dropped alone, while
    // "-style fusion" also drops the next argument.
    const std::string_view name = arg.substr(0, arg.find('='));
    // Index 0, the program's name, is never removed, even if it matches a Qt option.
    if (i > 0 && Contains(kQtFlags, arg)) continue;
    if (i > 0 && Contains(kQtOptionsWithValue, name)) {
      // A value-taking option at the very end of the line is dropped alone.
      if (name == arg && i + 1 < argc) ++i;
      continue;
    }
    kept.push_back(argv[i]);
  }
  return kept;
}

}  // namespace

ParsedWindowCommandLine ParseWindowCommandLine(int argc, const char* const* argv, std::string& out,
                                               std::string& err) {
  WindowOptions o;
  CLI::App app{
      "Opens the window of the Wrenlog Database Converter: pick the directory of the four old "
      "Wrenlog files (WL01.TBL to WL04.TBL), test them, and convert them into the vehicle, "
      "maintenance, parts and images tables of a Wrenlog database.",
      "wrenlog-converter"};
  const host::Version v = host::BuildVersion();
  app.set_version_flag("--version",
                       fmt::format("wrenlog-converter {}.{}.{}", v.major, v.minor, v.revision));
  app.add_option("--db", o.databasePath,
                 "Database to convert into (default: Wrenlog.DB in the program's directory; "
                 "when that directory cannot be written, Wrenlog.DB in $XDG_DATA_HOME/wrenlog "
                 "or ~/.local/share/wrenlog, created empty when missing)");
  app.footer(
      "The options every Qt program understands, such as -platform NAME or -style NAME, are "
      "accepted as well.\n\n"
      "Exit status:\n"
      "  0    the window was closed\n"
      "  2    the command line could not be understood, or there is no display to show the "
      "window on");

  std::ostringstream outStream, errStream;
  ParsedWindowCommandLine result;
  try {
    const std::vector<const char*> ours = WithoutQtOptions(argc, argv);
    app.parse(static_cast<int>(ours.size()), ours.data());
    result.options = o;
  } catch (const CLI::ParseError& e) {
    // CLI11 raises --help and --version as parse errors with code 0. app.exit writes their text,
    // or the usage error, to the streams, and any nonzero code becomes 2.
    const int code = app.exit(e, outStream, errStream);
    result.exitStatus = code == 0 ? 0 : kUsageExit;
  }
  out = outStream.str();
  err = errStream.str();
  return result;
}

}  // namespace wl::forms
