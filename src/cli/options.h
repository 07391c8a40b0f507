#pragma once

#include <optional>
#include <string>

namespace wl::cli {

// The command line of wrenlog-convert, as parsed.
struct Options {
  std::string sourceDir;        // empty only when --new-db is given alone
  std::string databasePath;     // --db; empty: Wrenlog.DB in the program's directory
  std::string newDatabasePath;  // --new-db
  std::string encoding = "CP1252";
  std::string reportPath;
  std::string rejectsPath;
  std::string changesPath;  // --changes: the values the rules supplied
  bool testOnly = false;
  bool quiet = false;
};

// Either the options to run with, or the exit status to end with at once (after --help,
// --version or a usage error; their texts have already been written).
struct ParsedCommandLine {
  std::optional<Options> options;
  int exitStatus = 0;
};

// Parses argv with CLI11. Help and version go to `out`; usage errors to `err`.
ParsedCommandLine ParseCommandLine(int argc, const char* const* argv, std::string& out,
                                   std::string& err);

// True when `name` is a single-byte code page that iconv can convert to UTF-8.
bool IsKnownEncoding(const std::string& name);

}  // namespace wl::cli
