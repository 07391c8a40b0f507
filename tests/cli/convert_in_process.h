#pragma once

#include <string>
#include <vector>

#include "cli/convert_command.h"
#include "cli_test_support.h"

namespace wl::cli::testing {

// What one in-process run of wrenlog-convert printed and answered.
struct ConvertRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs wrenlog-convert in this process with `args` (its name is put in front), as the program
// would run from a shell. `io` carries the test's settings (interrupt flag, stop check, ...);
// its out and err are replaced by captures whose text the result holds.
inline ConvertRun RunConvertInProcess(std::vector<std::string> args, CommandIo io = {}) {
  args.insert(args.begin(), "wrenlog-convert");
  std::vector<const char*> argv;
  for (const auto& a : args)
    argv.push_back(a.c_str());
  Capture out, err;
  io.out = out.File();
  io.err = err.File();
  ConvertRun run;
  run.status = RunConvertCommand(static_cast<int>(argv.size()), argv.data(), io);
  run.out = out.Text();
  run.err = err.Text();
  return run;
}

}  // namespace wl::cli::testing
