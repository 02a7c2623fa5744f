// The Glimbra folders the benchmarks of the real window run the program on, made by the page benchmarks' own module.
#pragma once

#include <filesystem>
#include <string>

namespace glimbra::bench {

// Runs `script` as an ES module with node in the source folder; false when it fails.
bool run_node_module(const std::string& script);

// The folders of the fixture of `count` captures: below GLIMBRA_BENCH_FIXTURES, or build/bench/program.
std::filesystem::path program_fixture(int count);

// Makes the fixture of `count` captures (bench/support/library_fixture.mjs keeps one already made); false when it
// could not.
bool make_program_fixture(int count);

// Points this process's home, configuration, data and cache folders at the fixture, for the program it runs.
void use_program_fixture(int count);

}  // namespace glimbra::bench
