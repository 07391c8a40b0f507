#include "forms/window_options.h"

#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <sstream>

#include "platform/host/host.h"

namespace wl::forms {

namespace {
constexpr int kUsageExit = 2;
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
      "Exit status:\n"
      "  0    the window was closed\n"
      "  2    the command line could not be understood");

  std::ostringstream outStream, errStream;
  ParsedWindowCommandLine result;
  try {
    app.parse(argc, argv);
    result.options = o;
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e, outStream, errStream);
    result.exitStatus = code == 0 ? 0 : kUsageExit;
  }
  out = outStream.str();
  err = errStream.str();
  return result;
}

}  // namespace wl::forms
