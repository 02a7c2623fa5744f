// Entry point of the Glimbra Pro executable.
#include <cstdio>
#include <string_view>

#include "platform/allocator.h"
#include "platform/threads.h"
#include "shell/run.h"

int main(int argc, char** argv) {
  glimbra::platform::limit_allocator_arenas();
  bool test_bridge = argc == 2 && std::string_view(argv[1]) == "--test-bridge";
  if (argc > 1 && !test_bridge) {
    std::fprintf(stderr, "usage: glimbra-pro [--test-bridge]\n");
    return 2;
  }
  glimbra::platform::set_current_thread_name("main");
  glimbra::shell::app_main(test_bridge);
}
