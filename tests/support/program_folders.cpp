/*
 * Points HOME and the XDG config, data and cache folders of this process at subfolders of each
 * test's temporary folder, and puts their old values back when the test ends.
 */
#include "program_folders.h"

namespace glimbra::testing {

std::map<std::string, std::optional<std::string>> fresh_folders(const std::filesystem::path& root) {
  return {{"HOME", (root / "home").string()},
          {"XDG_CONFIG_HOME", (root / "config").string()},
          {"XDG_DATA_HOME", (root / "data").string()},
          {"XDG_CACHE_HOME", (root / "cache").string()}};
}

void ProgramFoldersTest::SetUp() {
  TempFolderTest::SetUp();
  for (const auto& [name, value] : fresh_folders(root)) {
    environment_.push_back(std::make_unique<ScopedEnv>(name.c_str(), value));
  }
}

void ProgramFoldersTest::TearDown() {
  // The variables are put back before the folder they point into is removed.
  environment_.clear();
  TempFolderTest::TearDown();
}

}  // namespace glimbra::testing
