#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace wl::cli {

// The file a batch runs for each installation: `given` when set (tests name the program they
// built), else this very program, by its real path so that `ps` and `top` show its name.
std::string InstallationProgram(const std::string& given);

// Starts `program` with `args` (args[0] the name it goes by) in a process group of its own, so
// that a Ctrl-C at the terminal reaches the batch alone, which then stops each installation
// once. The child ends as if sent SIGTERM when the batch ends first (killed, or its
// second signal): no installation goes on converting with no batch to report it. Its input and
// standard output are /dev/null (its report says what it would have said); its standard error
// goes to a pipe whose reading end, not blocking, is `errors`: what it says there is why, when
// it leaves no report. On failure (no process, or the program could not be run) answers false
// and `why` says why.
bool StartInstallationProcess(const std::string& program, const std::vector<std::string>& args,
                              pid_t& pid, int& errors, std::string& why);

// Reads what is waiting in `errors` without blocking, keeping at most `limit` bytes of all it
// said in `said`: an installation that says much is still read, so that it never waits on a
// full pipe. Answers false once the installation has closed it.
bool DrainErrors(int errors, std::string& said, std::size_t limit);

}  // namespace wl::cli
