#pragma once

#include <optional>
#include <string>

namespace wl::forms {

// The command line of wrenlog-converter, as parsed.
struct WindowOptions {
  std::string databasePath;  // --db; empty: the default database (see ChooseDatabase)
};

// Either the options to start the window with, or the exit status to end with at once (after
// --help, --version or a usage error; their texts have already been written).
struct ParsedWindowCommandLine {
  std::optional<WindowOptions> options;
  int exitStatus = 0;
};

// Parses argv with CLI11, before any window system is touched, so that --help and --version
// answer without a display. Help and version go to `out`; usage errors to `err` (exit 2).
ParsedWindowCommandLine ParseWindowCommandLine(int argc, const char* const* argv, std::string& out,
                                               std::string& err);

}  // namespace wl::forms
