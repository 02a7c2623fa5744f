// The program's home and XDG folders under a test's own temporary folder.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace glimbra::testing {

// HOME and the three XDG folders under `root`: a fresh start of the program.
std::map<std::string, std::optional<std::string>> fresh_folders(const std::filesystem::path& root);

// A temporary folder per test with HOME and the XDG folders of this process pointed into it.
class ProgramFoldersTest : public TempFolderTest {
 protected:
  void SetUp() override;
  void TearDown() override;

 private:
  std::vector<std::unique_ptr<ScopedEnv>> environment_;
};

}  // namespace glimbra::testing
