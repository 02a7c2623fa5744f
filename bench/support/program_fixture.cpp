/*
 * Finds, builds and activates the benchmark library fixtures on disk by shelling out to node and
 * setting the folder environment variables.
 */
#include "support/program_fixture.h"

#include <cstdlib>

namespace glimbra::bench {

namespace fs = std::filesystem;

bool run_node_module(const std::string& script) {
  // The script sits inside double quotes in a shell command, so it cannot contain a double quote
  // itself.
  const std::string command =
      "cd '" + std::string(GLIMBRA_SOURCE_DIR) + "' && node --input-type=module -e \"" + script + "\"";
  return std::system(command.c_str()) == 0;
}

fs::path program_fixture(int count) {
  const char* set = std::getenv("GLIMBRA_BENCH_FIXTURES");
  const fs::path root = set != nullptr ? fs::path(set) : fs::path(GLIMBRA_SOURCE_DIR) / "build/bench/program";
  return root / ("library-" + std::to_string(count));
}

bool make_program_fixture(int count) {
  return run_node_module("import { makeFixture } from './bench/support/library_fixture.mjs'; makeFixture(" +
                         std::to_string(count) + ");");
}

void use_program_fixture(int count) {
  const fs::path root = program_fixture(count);
  // Each variable is overwritten, and processes started afterwards inherit the fixture's folders.
  setenv("HOME", (root / "home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
}

}  // namespace glimbra::bench
