#include "private_display.h"

#include <fcntl.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace glimbra::testing {

void PrivateDisplay::SetUp() {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const std::string fd = std::to_string(ready[1]);
  const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen_.c_str(), "-nolisten", "tcp", nullptr};
  // Not on the suite's own output: a suite that dies before its tear-down leaves the server behind, and one that
  // held ctest's pipe would keep ctest waiting for the suite's output to end.
  posix_spawn_file_actions_t quiet;
  ::posix_spawn_file_actions_init(&quiet);
  ::posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const int spawned = ::posix_spawnp(&server_, "Xvfb", &quiet, nullptr, const_cast<char**>(argv), environ);
  ::posix_spawn_file_actions_destroy(&quiet);
  ASSERT_EQ(spawned, 0);
  ::close(ready[1]);
  std::string number;
  char c = 0;
  while (::read(ready[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(ready[0]);
  ASSERT_FALSE(number.empty()) << "Xvfb did not start";
  ::setenv("DISPLAY", (":" + number).c_str(), 1);
  ::unsetenv("WAYLAND_DISPLAY");
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
}

void PrivateDisplay::TearDown() {
  if (server_ > 0) {
    ::kill(server_, SIGTERM);
    ::waitpid(server_, nullptr, 0);
  }
}

}  // namespace glimbra::testing
