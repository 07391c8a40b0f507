#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace wl::cli {

// The file a batch runs for each installation: `given` when set (tests name the program they
// built), else this very program, by its real path so that `ps` and `top` show its name.
std::string InstallationProgram(const std::string& given);

// Starts `program` with `args` (args[0] the name it goes by) in a process group of its own, so
// that a Ctrl-C at the terminal reaches the batch alone, which then stops each installation
// once. The child ends as if sent SIGTERM when the batch ends first (killed, or its
// second signal): no installation goes on converting with no batch to report it. Its terminal
// input and output are /dev/null: its report says what it would have said. On failure (no
// process, or the program could not be run) answers false and `why` says why.
bool StartInstallationProcess(const std::string& program, const std::vector<std::string>& args,
                              pid_t& pid, std::string& why);

}  // namespace wl::cli
