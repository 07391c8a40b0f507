/*
 * Tests the command-line parser by calling ParseCommandLine directly, with the program name put in
 * front of the arguments, and reading what it wrote to its two string sinks. A parse that succeeds
 * must fill Options and leave both sinks empty. A usage error must give no options, exit status 2,
 * a message on err and nothing on out. Help and version also give no options, but with status 0
 * and their text on out.
 */
#include "cli/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wl::cli {
namespace {

// The parser's answer together with everything it wrote to the standard output and standard error
// strings.
struct Parsed {
  ParsedCommandLine result;
  std::string out;
  std::string err;
};

// Takes the list by value, so putting the program name in front leaves the caller's list alone; a
// test's first argument therefore sits at index 1, as it would from a shell.
Parsed Parse(std::vector<const char*> args) {
  args.insert(args.begin(), "wrenlog-convert");
  Parsed p;
  p.result = ParseCommandLine(static_cast<int>(args.size()), args.data(), p.out, p.err);
  return p;
}

// With only a folder given, the database path stays empty, the encoding falls back to CP1252, and
// the flags stay off.
TEST(OptionsTest, SourceDirectoryAloneTakesTheDefaults) {
  const Parsed p = Parse({"/data/old"});
  ASSERT_TRUE(p.result.options.has_value());
  const Options& o = *p.result.options;
  EXPECT_EQ(o.sourceDir, "/data/old");
  EXPECT_EQ(o.databasePath, "");
  EXPECT_EQ(o.encoding, "CP1252");
  EXPECT_FALSE(o.testOnly);
  EXPECT_FALSE(o.quiet);
  EXPECT_EQ(p.out, "");
  EXPECT_EQ(p.err, "");
}

TEST(OptionsTest, EveryOptionReachesTheOptions) {
  const Parsed p = Parse({"--db", "out.db", "--encoding", "CP437", "--test-only", "--report",
                          "r.json", "--rejects", "x.jsonl", "--quiet", "src"});
  ASSERT_TRUE(p.result.options.has_value());
  const Options& o = *p.result.options;
  EXPECT_EQ(o.sourceDir, "src");
  EXPECT_EQ(o.databasePath, "out.db");
  EXPECT_EQ(o.encoding, "CP437");
  EXPECT_TRUE(o.testOnly);
  EXPECT_EQ(o.reportPath, "r.json");
  EXPECT_EQ(o.rejectsPath, "x.jsonl");
  EXPECT_TRUE(o.quiet);
}

// A lone "-" must be taken as the value of --rejects and not as an option, and the two names left
// after --out-dir become batchSources in the order given.
TEST(OptionsTest, DashIsStandardOutputAndDryRunAndWithChangesAreFlags) {
  const Parsed one = Parse({"--rejects", "-", "--dry-run", "src"});
  ASSERT_TRUE(one.result.options.has_value()) << one.err;
  EXPECT_EQ(one.result.options->rejectsPath, "-");
  EXPECT_TRUE(one.result.options->dryRun);
  EXPECT_EQ(one.result.options->sourceDir, "src");
  const Parsed batch = Parse({"--out-dir", "out", "--with-changes", "a", "b"});
  ASSERT_TRUE(batch.result.options.has_value()) << batch.err;
  EXPECT_TRUE(batch.result.options->changesPerInstallation);
  EXPECT_EQ(batch.result.options->batchSources, (std::vector<std::string>{"a", "b"}));
}

// A conversion is not needed when only a new database is made, so the parse succeeds with
// sourceDir left empty.
TEST(OptionsTest, NewDatabaseNeedsNoSourceDirectory) {
  const Parsed p = Parse({"--new-db", "fresh.db"});
  ASSERT_TRUE(p.result.options.has_value());
  EXPECT_EQ(p.result.options->newDatabasePath, "fresh.db");
  EXPECT_EQ(p.result.options->sourceDir, "");
}

TEST(OptionsTest, UsageErrorsEndWithStatusTwoAndAMessageOnStderr) {
  struct Case {
    std::vector<const char*> args;
    // The default "" is found at position 0 of any err, so cases without text check only the
    // status and that some message was written.
    const char* says = "";  // part of the message where it must name the way out
  };
  const std::vector<Case> cases = {
      {{}},                                           // no source directory
      {{"--frobnicate", "src"}},                      // unknown option
      {{"--db", "a.db", "--new-db", "b.db", "src"}},  // two databases
      {{"--encoding", "NO-SUCH-PAGE", "src"}},        // unknown to iconv
      {{"--encoding", "UTF-16", "src"}},              // not a single-byte code page
      {{"--db"}},                                     // option without its value
      {{"src", "extra"}},                             // two source directories
      {{"--new-db", "b.db", "--resume", "src"}, "name it with --db, not --new-db"},
      // The source directory taken for the file of an option that needs a conversion.
      {{"--new-db", "b.db", "--changes", "src"},
       "--changes: is for a conversion, and no SOURCE_DIR was given: 'src' was taken as the "
       "file for --changes. Give the file, then the folder of the old files"},
      {{"--new-db", "b.db", "--report", "r.json"}, "no SOURCE_DIR was given"},
      {{"--new-db", "b.db", "--dry-run"}, "--dry-run: is for a conversion"},
      {{"--new-db", "b.db", "--salvage"}, "--salvage: is for a conversion"},
      // No option takes its value only sometimes.
      {{"--changes", "src"}},
      {{"--with-changes", "src"},
       "--with-changes: is for --out-dir; for one conversion, name "
       "the file: --changes FILE"},
      {{"--out-dir", "out", "--changes", "c.jsonl", "src"}, "--with-changes lists each"},
      {{"--out-dir", "out", "--dry-run", "src"}, "--dry-run: tries one installation"},
      // A folder where a file goes, and standard output asked for twice.
      {{"--report", "/", "src"}, "--report: '/' is a folder; name a file"},
      {{"--new-db", "/", "src"}, "--new-db: '/' is a folder"},
      {{"--report", "-", "--changes", "-", "src"},
       "standard output takes one of --report, --rejects and --changes"},
  };
  for (const Case& c : cases) {
    const Parsed p = Parse(c.args);
    // Labels a failure by the case's first argument, or "(none)" for the empty list; several cases
    // start with the same option, so the err printed beside a failure tells them apart.
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
    EXPECT_FALSE(p.result.options.has_value());
    EXPECT_EQ(p.result.exitStatus, 2);
    EXPECT_NE(p.err, "");
    EXPECT_NE(p.err.find(c.says), std::string::npos) << p.err;
    EXPECT_EQ(p.out, "");
  }
}

TEST(OptionsTest, HelpAndVersionGoToStdoutWithStatusZero) {
  const Parsed help = Parse({"--help"});
  EXPECT_FALSE(help.result.options.has_value());
  EXPECT_EQ(help.result.exitStatus, 0);
  EXPECT_NE(help.out.find("SOURCE_DIR"), std::string::npos);
  EXPECT_NE(help.out.find("--rejects"), std::string::npos);
  EXPECT_EQ(help.err, "");

  const Parsed version = Parse({"--version"});
  EXPECT_FALSE(version.result.options.has_value());
  EXPECT_EQ(version.result.exitStatus, 0);
  // rfind with position 0 can only match at the start, so this checks that the version line begins
  // with the program name and a space.
  EXPECT_EQ(version.out.rfind("wrenlog-convert ", 0), 0u) << version.out;
}

}  // namespace
}  // namespace wl::cli
