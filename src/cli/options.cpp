/*
 * Turns wrenlog-convert's argv into Options, or into help, version or error text with an exit
 * status. ParseCommandLine builds a CLI11 app with a help formatter, runs the empty-path check on
 * the raw argv, parses, then applies the rules between options that CLI11 is not told, split into
 * the --out-dir batch branch and the single-conversion branch. Every refusal is thrown as a CLI11
 * ParseError, so a single catch turns it into the parser's message and the usage status, while
 * help and version answer 0. Installation names come from the source folders' own names and must
 * differ across a batch.
 */
#include "cli/options.h"

#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string_view>
#include <utility>

#include "cli/exit_status.h"
#include "platform/host/codepage.h"
#include "platform/host/host.h"

namespace wl::cli {

bool IsKnownEncoding(const std::string& name) {
  // An encoding counts as known when the host can open it as a code page; the empty name is
  // refused before any open is tried.
  return !name.empty() && host::CodePage::Open(name).ok();
}

std::string InstallationName(const std::string& sourceDir) {
  std::filesystem::path path(sourceDir);
  // filename() of "old/" is empty, so the parent's name "old" is taken; "." and ".." come through
  // as themselves.
  std::string name = path.filename().string();
  // "old/" names the folder "old"; "." and ".." the folder they stand for.
  if (name.empty()) name = path.parent_path().filename().string();
  // Those are resolved through weakly_canonical, e.g. ".." from /data/site/x gives "site"; if
  // resolution fails the unresolved name is kept.
  if (name.empty() || name == "." || name == "..") {
    std::error_code ec;
    const auto absolute = std::filesystem::weakly_canonical(path, ec);
    if (!ec) name = absolute.filename().string();
  }
  return name;
}

std::optional<std::string> RepeatedInstallationName(const std::vector<std::string>& sources) {
  // Names are compared as exact strings, in argument order, and the first problem found is the one
  // answered.
  std::set<std::string> names;
  for (const std::string& source : sources) {
    const std::string name = InstallationName(source);
    if (name.empty() || name == "/")
      return fmt::format("'{}' has no name to call its database by", source);
    // insert's second is false for a name already seen, e.g. /a/site and /b/site both give "site".
    if (!names.insert(name).second)
      return fmt::format("two source directories are named '{}'; their databases would be one",
                         name);
  }
  return std::nullopt;
}

namespace {

// The options that name a file or folder to write or open.
constexpr std::string_view kPathOptions[] = {"--db",     "--new-db",  "--out-dir",
                                             "--report", "--rejects", "--changes"};

// The first path option given an empty value ("--db ''" or "--db="), or none. An empty path
// would not be refused by the file system but read as the current folder or no option at all
// (--new-db '' made the program folder's database). Read from argv itself, before CLI11 refuses
// some spellings ("--db=") with a message of its own.
std::optional<std::string_view> EmptyPathOption(int argc, const char* const* argv) {
  // Starts at 1 to skip the program's name.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") break;  // only operands follow
    for (std::string_view option : kPathOptions) {
      // The spaced form needs a following word that is empty; argv[i + 1] is read only once i + 1
      // < argc holds.
      const bool spaced = arg == option && i + 1 < argc && argv[i + 1][0] == '\0';
      // The joined form is the option plus one "=", e.g. "--db=" is five characters for a
      // four-character option; "--db=x" is longer and passes.
      const bool joined = arg.size() == option.size() + 1 &&
                          arg.substr(0, option.size()) == option && arg.back() == '=';
      if (spaced || joined) return option;
    }
  }
  return std::nullopt;
}

// With --new-db alone no conversion runs: an option of a conversion given then was most often
// meant for one, or took the source directory for its file ("--changes SRC").
void RefuseConversionOptions(const CLI::App& app, const Options& o) {
  // The first of these given is reported with its value quoted, so the message shows which word
  // was taken as its file.
  const std::pair<const char*, const std::string*> valued[] = {
      {"--changes", &o.changesPath}, {"--rejects", &o.rejectsPath}, {"--report", &o.reportPath}};
  for (const auto& [option, value] : valued) {
    if (app.count(option) == 0) continue;
    throw CLI::ValidationError(
        option, fmt::format("is for a conversion, and no SOURCE_DIR was given: '{}' was taken "
                            "as the file for {}. Give the file, then the folder of the old "
                            "files: {} FILE SOURCE_DIR; nothing was made",
                            *value, option, option));
  }
  // Flags have no value to show, so they share one message; the first one given is reported.
  for (const char* option : {"--resume", "--salvage", "--again", "--dry-run", "--test-only"}) {
    if (app.count(option) == 0) continue;
    throw CLI::ValidationError(
        option,
        "is for a conversion, and no SOURCE_DIR was given: name the folder of the old "
        "files after the options; nothing was made");
  }
}

// A file option that names a folder, or more than one file sent to standard output.
void RefuseUnwritableNames(const Options& o) {
  const std::pair<const char*, const std::string*> files[] = {{"--db", &o.databasePath},
                                                              {"--new-db", &o.newDatabasePath},
                                                              {"--report", &o.reportPath},
                                                              {"--rejects", &o.rejectsPath},
                                                              {"--changes", &o.changesPath}};
  int toStandardOutput = 0;
  for (const auto& [option, path] : files) {
    // Only --report, --rejects and --changes may name kStandardOutput; for --db and --new-db that
    // text is checked as an ordinary path.
    const bool review =
        std::string_view(option) != "--db" && std::string_view(option) != "--new-db";
    if (review && *path == kStandardOutput) {
      ++toStandardOutput;
      continue;
    }
    std::error_code ec;
    // is_directory with an error code answers false on any error, such as a path that does not
    // exist yet, so only an existing folder is refused.
    if (!path->empty() && std::filesystem::is_directory(*path, ec)) {
      throw CLI::ValidationError(
          option, fmt::format("'{}' is a folder; name a file (in it, or beside it) to {}", *path,
                              review ? "write" : "hold the database"));
    }
  }
  // Counting across the three options catches e.g. --report - --rejects -, which gives 2.
  if (toStandardOutput > 1) {
    throw CLI::ValidationError(
        "-",
        "standard output takes one of --report, --rejects and --changes; name a file for "
        "the others");
  }
}

// Each option with what it takes and its default. Which options go together is said in the
// descriptions, in words: the parser's own "Needs:" and "Excludes:" lists only clutter the
// help and the manual page made from it.
class HelpFormatter : public CLI::Formatter {
 public:
  // An option's own option text, when set, replaces everything; otherwise flags (type size 0) show
  // nothing, and valued options show their type label, a captured default after "=", " ..." when
  // they take a list, and REQUIRED.
  std::string make_option_opts(const CLI::Option* option) const override {
    if (!option->get_option_text().empty()) return " " + option->get_option_text();
    std::string text;
    if (option->get_type_size() != 0) {
      if (!option->get_type_name().empty()) text += " " + get_label(option->get_type_name());
      if (!option->get_default_str().empty()) text += "=" + option->get_default_str();
      if (option->get_expected_max() == CLI::detail::expected_max_vector_size) text += " ...";
      if (option->get_required()) text += " " + get_label("REQUIRED");
    }
    return text;
  }
};

}  // namespace

// Nothing is printed here: CLI11's help, version and error text are caught in string streams and
// handed back through out and err for the caller to print.
ParsedCommandLine ParseCommandLine(int argc, const char* const* argv, std::string& out,
                                   std::string& err) {
  Options o;
  CLI::App app{
      "Converts the four old Wrenlog files (WL01.TBL to WL04.TBL) of SOURCE_DIR into the "
      "vehicle, maintenance, parts and images tables of a Wrenlog database.",
      "wrenlog-convert"};
  app.formatter(std::make_shared<HelpFormatter>());
  const host::Version v = host::BuildVersion();
  app.set_version_flag("--version",
                       fmt::format("wrenlog-convert {}.{}.{}", v.major, v.minor, v.revision));
  std::vector<std::string> sources;
  // SOURCE_DIR collects every positional word into a vector, so several are parsed here and
  // refused further down unless --out-dir is given.
  app.add_option("SOURCE_DIR", sources,
                 "Directory that holds WL01.TBL to WL04.TBL (several with --out-dir)");
  auto* db = app.add_option("--db", o.databasePath,
                            "Output database (default: Wrenlog.DB in the program's directory); "
                            "not with --new-db or --out-dir");
  auto* newDb = app.add_option(
      "--new-db", o.newDatabasePath,
      "Create a new, empty database at this path (it must not exist) once the old files have "
      "opened, and convert into it; not with --db, --resume or --out-dir");
  // Only this pair is excluded through CLI11; --resume with --new-db is checked by hand after
  // parsing.
  db->excludes(newDb);
  app.add_flag(
      "--resume", o.resume,
      "Finish an interrupted run of the same old files into the same database: a row found "
      "there, stored before this run with the same values, is counted as already there; not "
      "with --new-db. With --out-dir: skip the installations DIR/batch.json says finished "
      "(exit 0 or 1) and finish the others");
  app.add_flag("--again", o.again,
               "Convert into a database that already holds these old files' records (it has "
               "their first vehicle's row): every record is offered again and each row already "
               "there is refused and counted as an error; without it such a run is refused. Not "
               "with --resume");
  auto* outDir = app.add_option(
      "--out-dir", o.outDir,
      "Convert each SOURCE_DIR into its own new database DIR/<name>.DB, with its "
      "<name>.report.json and <name>.rejects.jsonl beside it and DIR/batch.json for all; an "
      "installation whose database is there already is refused (exit 4) unless --resume is "
      "given; not with --db or --new-db");
  outDir->excludes(db)->excludes(newDb);
  app.add_option("--jobs", o.jobs,
                 "With --out-dir: installations converted at once (default: one per processor)")
      ->check(CLI::Range(1, 256))
      ->needs(outDir);
  app.add_option("--encoding", o.encoding, "Code page of the old files (any name iconv knows)")
      ->capture_default_str()
      ->check(CLI::Validator(
          [](std::string& name) {
            // The validator passes by answering an empty string; any other string is the error
            // CLI11 prints.
            return IsKnownEncoding(name)
                       ? std::string()
                       : fmt::format(
                             "unknown encoding '{}' (not a single-byte code page iconv "
                             "knows)",
                             name);
          },
          "ENCODING"));
  app.add_flag("--test-only", o.testOnly,
               "Open the old files and print their record counts; convert nothing");
  app.add_flag("--salvage", o.salvage,
               "Read an old file whose index the test step finds damaged from its data pages "
               "instead, in key order; stderr and the report give the counts");
  app.add_option("--report", o.reportPath,
                 "Also write the end report as JSON to this file (- for standard output), for a "
                 "run that fails or tests only too");
  app.add_option("--rejects", o.rejectsPath,
                 "Write one JSON line per old record that did not become a row (a refused "
                 "statement, a record that matched nothing, the records of a damaged file that "
                 "could not be read) to this file (- for standard output); with --resume the "
                 "file keeps the interrupted run's lines");
  app.add_option("--changes", o.changesPath,
                 "Write one JSON line per value the rules supplied to a stored row (a date, "
                 "event number, month or number not taken from the old text) to this file (- "
                 "for standard output); with --resume the file keeps the interrupted run's "
                 "lines");
  app.add_flag("--with-changes", o.changesPerInstallation,
               "With --out-dir: also list each installation's supplied values in "
               "DIR/<name>.changes.jsonl");
  app.add_flag("--dry-run", o.dryRun,
               "Do everything a conversion does (Test, rules, refusals, report, rejects, "
               "changes) on a copy of the database in memory: the database is not changed, no "
               "file is made beside it, and --new-db makes none; the report's stored rows are "
               "those that would be stored");
  app.add_flag("-q,--quiet", o.quiet,
               "No progress line; with --out-dir, no line as each installation starts");
  app.footer(
      "Exit status:\n"
      "  0    converted: every statement succeeded and every old record was stored\n"
      "  1    converted; some statements failed, or old records were not reached or matched "
      "nothing, and were skipped (the rejects file names them)\n"
      "  2    the command line could not be understood, or names a file that must not be "
      "written, or the database already holds a conversion of these old files (see --again)\n"
      "  3    the old files are missing or could not be opened\n"
      "  4    the output database could not be opened or created\n"
      "  5    an output could not be written (database, report, rejects or changes file); "
      "everything reported stored is kept\n"
      "  129  stopped by SIGHUP (the terminal or session closed) as after Ctrl-C\n"
      "  130  interrupted: stopped after the current row, the rows stored so far are kept\n"
      "  143  stopped by SIGTERM as after Ctrl-C\n"
      "When several apply: 130, 143, 129, then 5, 4, 3, 1; with --out-dir, the most severe of "
      "the installations' by that order.");

  std::ostringstream outStream, errStream;
  ParsedCommandLine result;
  try {
    // Before CLI11 parses, which refuses some spellings ("--db=") with a message of its own.
    if (const auto empty = EmptyPathOption(argc, argv))
      throw CLI::ValidationError(std::string(*empty), "an empty path names no file");
    // Throws for unknown options, bad values and the excludes and needs set above, and also for
    // --help and --version, which CLI11 raises as errors whose exit code is 0.
    app.parse(argc, argv);
    // Said in full: the parser's own "excludes" leaves the user without the way out.
    if (o.resume && !o.newDatabasePath.empty()) {
      throw CLI::ValidationError(
          "--resume",
          "finishes a run into a database that exists: name it with --db, not --new-db");
    }
    if (o.resume && o.again) {
      throw CLI::ValidationError(
          "--again", "converts everything again, --resume finishes what is missing: give one");
    }
    // Batch branch: the sources stay a list in batchSources and sourceDir is not set.
    if (!o.outDir.empty()) {
      if (sources.empty()) throw CLI::RequiredError("SOURCE_DIR");
      // Each installation writes its own files, named after it, in one folder.
      for (const auto* option : {"--report", "--rejects", "--test-only"}) {
        // A nonzero count means the option appeared on the command line; ExcludesError gives
        // CLI11's usual excludes message.
        if (app.count(option) > 0) throw CLI::ExcludesError("--out-dir", option);
      }
      if (app.count("--changes") > 0) {
        throw CLI::ValidationError("--changes",
                                   "names one file; with --out-dir, --with-changes lists each "
                                   "installation's values in DIR/<name>.changes.jsonl");
      }
      if (o.dryRun) {
        throw CLI::ValidationError(
            "--dry-run",
            "tries one installation: give its SOURCE_DIR with --db or --new-db "
            "in place of --out-dir");
      }
      if (const auto twice = RepeatedInstallationName(sources))
        throw CLI::ValidationError("SOURCE_DIR", *twice);
      o.batchSources = sources;
    } else {
      // Single branch: with no source, only --new-db alone gets through, which makes the empty
      // database and converts nothing, so any conversion option is then refused.
      if (sources.size() > 1)
        throw CLI::ValidationError("SOURCE_DIR", "one SOURCE_DIR only, unless --out-dir is given");
      if (o.changesPerInstallation) {
        throw CLI::ValidationError(
            "--with-changes",
            "is for --out-dir; for one conversion, name the file: --changes FILE");
      }
      if (!sources.empty()) o.sourceDir = sources.front();
      if (o.sourceDir.empty() && o.newDatabasePath.empty()) throw CLI::RequiredError("SOURCE_DIR");
      if (o.sourceDir.empty()) RefuseConversionOptions(app, o);
      // Checked only here: in the batch branch --report, --rejects and --changes are refused above
      // and --db and --new-db are excluded.
      RefuseUnwritableNames(o);
    }
    // The options reach the result only when every check passed; after a refusal the result holds
    // default-made options and the status set in the catch.
    result.options = o;
  } catch (const CLI::ParseError& e) {
    // app.exit writes help and version to outStream and errors to errStream and answers CLI11's
    // code, 0 for help and version; any other code becomes kUsage, 2.
    const int code = app.exit(e, outStream, errStream);
    // CLI11 has its own numbers for kinds of error; the caller only knows "usage".
    result.exitStatus = ToInt(code == 0 ? ExitStatus::kConverted : ExitStatus::kUsage);
  }
  out = outStream.str();
  err = errStream.str();
  return result;
}

}  // namespace wl::cli
