// The four programs share one set of conventions: --help and --version answered without a
// display, exit statuses listed in the help and the manual page, exit 2 on a usage error, whole
// numbers read in decimal.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct ProgramRun {
  int exitCode = -1;
  std::string output;  // stdout and stderr together
};

// Runs a program as a user on a machine without a display would, in the C locale.
ProgramRun RunProgram(const std::string& program, const std::string& arguments) {
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM TERM=dumb " +
                              program + " " + arguments + " 2>&1 </dev/null";
  ProgramRun run;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    run.output.append(buffer, got);
  const int status = ::pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::vector<std::string> Programs() {
  std::vector<std::string> programs = {WL_CONVERT_PROGRAM, WL_DUMP_PROGRAM, WL_SAMPLE_PROGRAM};
#ifdef WL_WINDOW_PROGRAM
  programs.push_back(WL_WINDOW_PROGRAM);
#endif
  return programs;
}

std::string NameOf(const std::string& program) {
  return std::filesystem::path(program).filename().string();
}

TEST(ProgramConventions, HelpVersionAndUsageErrorsWithoutADisplay) {
  for (const std::string& program : Programs()) {
    SCOPED_TRACE(program);
    const ProgramRun help = RunProgram(program, "--help");
    EXPECT_EQ(help.exitCode, 0) << help.output;
    EXPECT_NE(help.output.find("Usage: " + NameOf(program)), std::string::npos) << help.output;
    EXPECT_EQ(help.output.find('\x1b'), std::string::npos);
    // Which options go together is said in words; the parser's own lists would clutter it.
    EXPECT_EQ(help.output.find("Excludes:"), std::string::npos) << help.output;
    EXPECT_EQ(help.output.find("Needs:"), std::string::npos) << help.output;

    const ProgramRun version = RunProgram(program, "--version");
    EXPECT_EQ(version.exitCode, 0) << version.output;
    EXPECT_EQ(version.output.rfind(NameOf(program) + " ", 0), 0u) << version.output;

    const ProgramRun wrong = RunProgram(program, "--no-such-option");
    EXPECT_EQ(wrong.exitCode, 2) << wrong.output;
  }
}

// The statuses a help lists under "Exit status:", one per line, in the order listed.
std::vector<int> ListedExitStatuses(const std::string& help) {
  std::vector<int> statuses;
  const std::size_t heading = help.find("\nExit status:\n");
  if (heading == std::string::npos) return statuses;
  std::istringstream lines(help.substr(heading + 1));
  std::string line;
  std::getline(lines, line);  // the heading
  while (std::getline(lines, line)) {
    if (line.size() < 3 || line.compare(0, 2, "  ") != 0 || !std::isdigit(line[2])) continue;
    statuses.push_back(std::stoi(line.substr(2)));
  }
  return statuses;
}

// What each program really returns: scripts branch on these, so the help must name each one.
struct ProgramStatuses {
  std::string program;
  std::vector<int> statuses;
};

std::vector<ProgramStatuses> EveryProgramsStatuses() {
  std::vector<ProgramStatuses> all = {{WL_CONVERT_PROGRAM, {0, 1, 2, 3, 4, 5, 129, 130, 143}},
                                      {WL_DUMP_PROGRAM, {0, 1, 2}},
                                      {WL_SAMPLE_PROGRAM, {0, 1, 2}}};
#ifdef WL_WINDOW_PROGRAM
  all.push_back({WL_WINDOW_PROGRAM, {0, 2}});
#endif
  return all;
}

TEST(ProgramConventions, HelpListsEveryExitStatus) {
  for (const ProgramStatuses& expected : EveryProgramsStatuses()) {
    SCOPED_TRACE(expected.program);
    const ProgramRun help = RunProgram(expected.program, "--help");
    EXPECT_EQ(ListedExitStatuses(help.output), expected.statuses) << help.output;
  }
}

#ifdef WL_MAN_DIR
// A manual page as man reads it, or empty when it is not there.
std::string ManualPage(const std::string& program) {
  const std::string page = std::string(WL_MAN_DIR) + "/" + NameOf(program) + ".1.gz";
  if (!std::filesystem::exists(page)) return {};
  return RunProgram("gzip", "-dc " + page).output;
}

// The text of a page's section, from its heading to the next.
std::string Section(const std::string& page, const std::string& heading) {
  const std::size_t start = page.find("\n.SH " + heading + "\n");
  if (start == std::string::npos) return {};
  const std::size_t end = page.find("\n.SH ", start + 1);
  return page.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TEST(ProgramConventions, ManualPagesSayExitStatusFilesAndExamples) {
  for (const ProgramStatuses& expected : EveryProgramsStatuses()) {
    SCOPED_TRACE(expected.program);
    const std::string page = ManualPage(expected.program);
    ASSERT_FALSE(page.empty());
    for (const char* heading : {"\"EXIT STATUS\"", "FILES", "EXAMPLES"})
      EXPECT_NE(page.find("\n.SH " + std::string(heading) + "\n"), std::string::npos) << heading;
    // The help's list became the section, whole: every status the help names, and no longer
    // a subsection of the options.
    const std::string exitStatus = Section(page, "\"EXIT STATUS\"");
    for (const int status : expected.statuses)
      EXPECT_NE(exitStatus.find("\n.TP\n" + std::to_string(status) + "\n"), std::string::npos)
          << status;
    EXPECT_EQ(page.find("Exit status:"), std::string::npos);
  }
}
#endif

TEST(ProgramConventions, SampleReadsNumbersInDecimal) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("wl-decimal-" + std::to_string(::getpid()));
  const ProgramRun ten = RunProgram(WL_SAMPLE_PROGRAM, "--vehicles 010 " + dir.string());
  std::filesystem::remove_all(dir);
  EXPECT_EQ(ten.exitCode, 0) << ten.output;
  EXPECT_NE(ten.output.find("WL01.TBL: 10 vehicle records"), std::string::npos) << ten.output;

  struct Refused {
    const char* arguments;
  };
  for (const Refused& refused :
       {Refused{"--seed -1"}, Refused{"--seed=-1"}, Refused{"--vehicles 0x10"},
        Refused{"--vehicles 50001"}, Refused{"--vehicles 1e3"},
        Refused{"--seed 18446744073709551616"}}) {
    const ProgramRun run =
        RunProgram(WL_SAMPLE_PROGRAM, std::string(refused.arguments) + " " + dir.string());
    EXPECT_EQ(run.exitCode, 2) << refused.arguments << ": " << run.output;
    EXPECT_FALSE(std::filesystem::exists(dir)) << refused.arguments;
    std::filesystem::remove_all(dir);
  }
}

TEST(ProgramConventions, SampleNeverOverwritesAnInstallationUnasked) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("wl-sample-again-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  ASSERT_EQ(RunProgram(WL_SAMPLE_PROGRAM, "--vehicles 2 " + dir.string()).exitCode, 0);
  // An installation's files may carry any letter case.
  std::filesystem::rename(dir / "WL03.TBL", dir / "wl03.tbl");
  const auto bytesOf = [&dir] {
    std::string all;
    for (const char* name : {"WL01.TBL", "WL02.TBL", "wl03.tbl", "WL04.TBL"}) {
      std::FILE* f = std::fopen((dir / name).c_str(), "rb");
      if (f == nullptr) return std::string("missing ") + name;
      char buffer[4096];
      std::size_t got = 0;
      while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        all.append(buffer, got);
      std::fclose(f);
    }
    return all;
  };
  const std::string before = bytesOf();

  const ProgramRun refused = RunProgram(WL_SAMPLE_PROGRAM, "--vehicles 3 " + dir.string());
  EXPECT_EQ(refused.exitCode, 2) << refused.output;
  EXPECT_NE(refused.output.find("wl03.tbl"), std::string::npos) << refused.output;
  EXPECT_NE(refused.output.find("--force"), std::string::npos) << refused.output;
  EXPECT_EQ(bytesOf(), before);

  const ProgramRun forced = RunProgram(WL_SAMPLE_PROGRAM, "--force --vehicles 3 " + dir.string());
  EXPECT_EQ(forced.exitCode, 0) << forced.output;
  EXPECT_NE(forced.output.find("WL01.TBL: 3 vehicle records"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir / "wl03.tbl"));
  EXPECT_TRUE(std::filesystem::exists(dir / "WL03.TBL"));
  std::filesystem::remove_all(dir);
}

#ifdef WL_WINDOW_PROGRAM
TEST(ProgramConventions, WindowWithoutADisplayNamesTheCommandLine) {
  const ProgramRun run = RunProgram(WL_WINDOW_PROGRAM, "");
  EXPECT_EQ(run.exitCode, 2) << run.output;
  EXPECT_EQ(run.output,
            "wrenlog-converter: no display to show the window on; on a machine without one, "
            "convert with wrenlog-convert (see wrenlog-convert --help)\n");
}
#endif

}  // namespace
