// The four programs share one set of conventions: --help and --version answered without a
// display, exit 2 on a usage error, whole numbers read in decimal.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

TEST(ProgramConventions, ConvertHelpListsEveryExitStatus) {
  const ProgramRun help = RunProgram(WL_CONVERT_PROGRAM, "--help");
  for (const char* status :
       {"\n  0 ", "\n  1 ", "\n  2 ", "\n  3 ", "\n  4 ", "\n  5 ", "\n  130 "})
    EXPECT_NE(help.output.find(status), std::string::npos) << status;
}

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
