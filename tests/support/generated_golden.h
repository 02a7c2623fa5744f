// Golden files that the back end writes for the page's tests (tests/golden/*.json): a test compares what the
// program has now with the file, and `make golden` (GLIMBRA_UPDATE_GOLDEN=1) writes them anew.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "temp_folder.h"

namespace glimbra::testing {

inline ::testing::AssertionResult matches_generated_golden(const std::string& name, const std::string& text) {
  const std::filesystem::path path = std::filesystem::path(GLIMBRA_SOURCE_DIR) / "tests" / "golden" / name;
  const char* update = std::getenv("GLIMBRA_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    write_file(path, text);
    return ::testing::AssertionSuccess();
  }
  if (std::filesystem::exists(path) && read_file(path) == text) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "tests/golden/" << name
                                       << " differs from what the back end has now; if the change is meant, run "
                                          "`make golden` and commit the file with the page's side of the change.\n"
                                       << "Now:\n"
                                       << text;
}

}  // namespace glimbra::testing
