#include "cli/batch_child.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
                              pid_t& pid, int& errors, std::string& why) {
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
  int said[2];
  if (::pipe2(said, O_CLOEXEC) != 0) {
    why = std::strerror(errno);
    ::close(devNull);
    ::close(execFailure[0]);
    ::close(execFailure[1]);
    return false;
  }
  const pid_t batch = ::getpid();
  const pid_t child = ::fork();
  if (child < 0) {
    why = std::strerror(errno);
    for (const int fd : {devNull, execFailure[0], execFailure[1], said[0], said[1]})
      ::close(fd);
    return false;
  }
  if (child == 0) {
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The batch may have ended before the line above: then no signal would ever come.
    if (::getppid() != batch) ::_exit(128 + SIGTERM);
    ::dup2(devNull, STDIN_FILENO);
    ::dup2(devNull, STDOUT_FILENO);
    ::dup2(said[1], STDERR_FILENO);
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
  ::close(said[1]);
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
    ::close(said[0]);
    return false;
  }
  ::fcntl(said[0], F_SETFL, O_NONBLOCK);
  pid = child;
  errors = said[0];
  return true;
}

bool DrainErrors(int errors, std::string& said, std::size_t limit) {
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(errors, buffer, sizeof buffer);
    if (got > 0) {
      const std::size_t room = limit > said.size() ? limit - said.size() : 0;
      said.append(buffer, std::min(room, static_cast<std::size_t>(got)));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    // Nothing more for now, or (0, or any other failure) nothing more ever.
    return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

}  // namespace wl::cli
