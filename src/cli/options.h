#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wl::cli {

// The command line of wrenlog-convert, as parsed.
struct Options {
  std::string sourceDir;        // empty only when --new-db is given alone
  std::string databasePath;     // --db; empty: Wrenlog.DB in the program's directory
  std::string newDatabasePath;  // --new-db
  std::string encoding = "CP1252";
  // The report, the rejects and the changes (the values the rules supplied); "-" is stdout.
  std::string reportPath;
  std::string rejectsPath;
  std::string changesPath;
  // --with-changes, with --out-dir: each installation lists them beside its database.
  bool changesPerInstallation = false;
  bool testOnly = false;
  bool salvage = false;  // read a file whose index is damaged from its data pages
  bool quiet = false;
  // Finish an earlier, interrupted run of the same old files into the same database.
  bool resume = false;
  // Convert into a database that already holds a conversion of the same old files: every row
  // is offered again, and those already there are refused and counted.
  bool again = false;
  // Everything a run does, on a copy of the database in memory: no file is changed or made
  // beside it, and the report's rows stored are the rows that would be stored.
  bool dryRun = false;
  // Many installations at once: each SOURCE_DIR into DIR/<its name>.DB (see batch_command.h).
  std::string outDir;
  std::vector<std::string> batchSources;  // every SOURCE_DIR given with --out-dir
  int jobs = 0;                           // --jobs; 0: one per processor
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

// The name a source directory's installation goes by with --out-dir: its last component
// ("/srv/shop1/" gives "shop1").
std::string InstallationName(const std::string& sourceDir);
// A usage error when two of `sources` go by one name (or one has none).
std::optional<std::string> RepeatedInstallationName(const std::vector<std::string>& sources);

// The file name that stands for standard output in --report, --rejects and --changes.
inline constexpr std::string_view kStandardOutput = "-";

// True when `name` is a single-byte code page that iconv can convert to UTF-8.
bool IsKnownEncoding(const std::string& name);

}  // namespace wl::cli
