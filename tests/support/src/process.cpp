// Child processes for tests: posix_spawn with explicit argv, no shell quoting.
#include "test_support/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string_view>

extern char** environ;

namespace test_support {
namespace {

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

int WaitStatus(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string_view Name(std::string_view entry) { return entry.substr(0, entry.find('=')); }

// argv and this process's environment with `extra_env` in place of entries of
// the same names, as exec takes them. Left beside each other, the first would
// win: the caller's HOME or XDG_RUNTIME_DIR over the one a test gives.
struct ExecArgs {
  ExecArgs(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env) : args(argv) {
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string_view name = Name(*e);
      const bool replaced = std::any_of(extra_env.begin(), extra_env.end(),
                                        [name](const std::string& x) { return Name(x) == name; });
      if (!replaced) env.emplace_back(*e);
    }
    env.insert(env.end(), extra_env.begin(), extra_env.end());
    arg_ptrs = Pointers(args);
    env_ptrs = Pointers(env);
  }
  std::vector<std::string> args, env;
  std::vector<char*> arg_ptrs, env_ptrs;
};

pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env,
            posix_spawn_file_actions_t* actions) {
  ExecArgs exec(argv, extra_env);
  pid_t pid = -1;
  if (posix_spawnp(&pid, exec.arg_ptrs[0], actions, nullptr, exec.arg_ptrs.data(), exec.env_ptrs.data()) != 0)
    return -1;
  return pid;
}

}  // namespace

int RunProgram(const std::vector<std::string>& argv) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const pid_t pid = Spawn(argv, {}, &actions);
  posix_spawn_file_actions_destroy(&actions);
  return pid < 0 ? -1 : WaitStatus(pid);
}

std::string RunProgramOutput(const std::vector<std::string>& argv, int* status) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  const pid_t pid = Spawn(argv, {}, &actions);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  std::string out;
  char buf[4096];
  ssize_t n = 0;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  const int st = pid < 0 ? -1 : WaitStatus(pid);
  if (status != nullptr) *status = st;
  return out;
}

pid_t StartProgram(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env,
                   const std::string& log_path) {
  // fork rather than posix_spawn: a server or program left behind by a test
  // that crashed or timed out must die with it, not linger for the next run.
  ExecArgs exec(argv, extra_env);
  const char* log = log_path.empty() ? "/dev/null" : log_path.c_str();
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid != 0) return pid;
  // Child: only async-signal-safe calls until exec.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(127);
  const int fd = open(log, O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (fd >= 0) {
    dup2(fd, 1);
    dup2(fd, 2);
    if (fd > 2) close(fd);
  }
  execvpe(exec.arg_ptrs[0], exec.arg_ptrs.data(), exec.env_ptrs.data());
  _exit(127);
}

bool SocketAnswers(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) {
    close(fd);
    return false;
  }
  path.copy(addr.sun_path, path.size());
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return ok;
}

int StopProgram(pid_t pid, int signal) {
  if (pid <= 0) return -1;
  kill(pid, signal);
  return WaitStatus(pid);
}

}  // namespace test_support
