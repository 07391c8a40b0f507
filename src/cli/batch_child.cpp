#include "cli/batch_child.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace wl::cli {

std::string InstallationProgram(const std::string& given) {
  if (!given.empty()) return given;
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  // A program replaced while the batch runs shows as "... (deleted)": the link still runs it.
  if (ec || !std::filesystem::exists(self, ec)) return "/proc/self/exe";
  return self.string();
}

bool StartInstallationProcess(const std::string& program, const std::vector<std::string>& args,
                              pid_t& pid, std::string& why) {
  // Everything the child needs is made before the fork: after it, the child makes only calls
  // that are safe there.
  std::vector<char*> argv;
  for (const auto& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (devNull < 0) {
    why = std::strerror(errno);
    return false;
  }
  // Closed by a successful exec; otherwise the child writes why its exec failed.
  int execFailure[2];
  if (::pipe2(execFailure, O_CLOEXEC) != 0) {
    why = std::strerror(errno);
    ::close(devNull);
    return false;
  }
  const pid_t batch = ::getpid();
  const pid_t child = ::fork();
  if (child < 0) {
    why = std::strerror(errno);
    ::close(devNull);
    ::close(execFailure[0]);
    ::close(execFailure[1]);
    return false;
  }
  if (child == 0) {
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The batch may have ended before the line above: then no signal would ever come.
    if (::getppid() != batch) ::_exit(128 + SIGTERM);
    ::dup2(devNull, STDIN_FILENO);
    ::dup2(devNull, STDOUT_FILENO);
    ::dup2(devNull, STDERR_FILENO);
    // A batch started with a stop signal ignored still stops its installations by passing it
    // on: each takes the three signals as a run of its own does.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (const int number : {SIGINT, SIGTERM, SIGHUP})
      ::signal(number, SIG_DFL);
    ::execv(program.c_str(), argv.data());
    const int error = errno;
    [[maybe_unused]] const ssize_t told = ::write(execFailure[1], &error, sizeof error);
    ::_exit(127);
  }
  ::close(devNull);
  ::close(execFailure[1]);
  int error = 0;
  ssize_t got = 0;
  do {
    got = ::read(execFailure[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  ::close(execFailure[0]);
  if (got == static_cast<ssize_t>(sizeof error)) {
    int raw = 0;
    while (::waitpid(child, &raw, 0) < 0 && errno == EINTR) {
    }
    why = std::strerror(error);
    return false;
  }
  pid = child;
  return true;
}

}  // namespace wl::cli
