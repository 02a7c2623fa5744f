/*
 * Reruns this same executable as a child process, with its standard output piped back, then reaps
 * it and collects its resource usage. It also lists the current children by scanning /proc. Both
 * functions read Linux's /proc.
 */
#include "support/processes.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

// The child gets this process's environment, including any variables set before the call.
extern char** environ;

namespace glimbra::bench {

std::optional<std::string> run_self(const std::vector<std::string>& args, rusage* usage) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::vector<char*> argv{const_cast<char*>(self.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard output becomes the write end of the pipe, and the child drops its copy of
  // the read end.
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  if (rc != 0) {
    ::close(pipe_fds[0]);
    return std::nullopt;
  }
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
  ::close(pipe_fds[0]);
  int status = 0;
  rusage own{};
  ::wait4(pid, &status, 0, usage != nullptr ? usage : &own);
  // Output from a child that was killed or that exited with a non-zero status is thrown away.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return text;
}

std::vector<pid_t> child_processes() {
  std::vector<pid_t> children;
  const long self = long(::getpid());
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    const std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(e.path() / "stat");
    std::string line;
    std::getline(stat, line);
    // The command name inside the parentheses may itself contain spaces or ')', so the state and
    // parent fields are read after the last ')'.
    const size_t close = line.rfind(')');
    char state = 0;
    long parent = 0;
    if (close != std::string::npos && std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &parent) == 2 &&
        parent == self) {
      children.push_back(pid_t(std::stol(name)));
    }
  }
  return children;
}

}  // namespace glimbra::bench
