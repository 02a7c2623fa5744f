// Entry point of the Glimbra Pro executable.
#include <cstdio>
#include <string_view>

#include "platform/allocator.h"
#include "shell/run.h"

namespace {

// The test bridge (a loopback server that runs any command, for the browser tests) goes unmentioned here.
constexpr const char* kHelp =
    "Usage: glimbra-pro [--help | --version]\n"
    "\n"
    "Glimbra Pro keeps your screenshots and other captures (PNG, JPEG and PDF files) in order in one folder.\n"
    "Started while it is already running, it brings the open window forward instead.\n"
    "\n"
    "Options:\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n";

bool known_option(std::string_view argument) {
  return argument == "--help" || argument == "--version" || argument == "--test-bridge";
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view option = argc > 1 ? argv[1] : "";
  if (argc > 2 || (argc == 2 && !known_option(option))) {
    std::fprintf(stderr, "glimbra-pro: unrecognized argument '%s'\nTry 'glimbra-pro --help' for more information.\n",
                 known_option(option) ? argv[2] : argv[1]);
    return 2;
  }
  if (option == "--help") {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (option == "--version") {
    std::printf("Glimbra Pro %s\n", GLIMBRA_VERSION);
    return 0;
  }
  glimbra::platform::limit_allocator_arenas();
  // The main thread keeps the process's own name: on Linux naming it renames the process, which `pgrep`, `killall`
  // and system monitors then no longer find as glimbra-pro.
  glimbra::shell::app_main(option == "--test-bridge");
}
