#pragma once

// A test that runs the real wrenlog-convert (WL_CONVERT_PROGRAM) on sample sets in a scratch
// folder, its output captured in files there.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_test_support.h"
#include "sample_set.h"

namespace wl::cli::testing {

class ProgramFixture : public ::testing::Test {
 protected:
  // A plain sample set in DIR/name; answers its path.
  std::string Sample(const std::string& name, int vehicles = 2, unsigned seed = 1) {
    const std::filesystem::path folder = dir_.Path() / name;
    std::filesystem::create_directory(folder);
    EXPECT_TRUE(
        sample::WriteSampleSet(folder, sample::GenerateSampleSet({vehicles, seed, false})).ok);
    return folder.string();
  }

  // Starts the program with `args`, its output in files of the test folder.
  pid_t Start(const std::vector<std::string>& args) {
    return StartProgram(WL_CONVERT_PROGRAM, args, dir_ / "stdout", dir_ / "stderr");
  }

  // The exit status, or -1 for a program ended by a signal. The output files are read into
  // out_ and err_ and removed, so that they never stand among what a run left in the folder.
  int Finish(pid_t child) {
    const int status = WaitForProgram(child);
    out_ = ReadFile(dir_ / "stdout");
    err_ = ReadFile(dir_ / "stderr");
    std::filesystem::remove(dir_ / "stdout");
    std::filesystem::remove(dir_ / "stderr");
    return status;
  }

  int Run(const std::vector<std::string>& args) { return Finish(Start(args)); }

  TempDir dir_;
  std::string out_, err_;
};

}  // namespace wl::cli::testing
