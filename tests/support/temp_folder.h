// Test helpers: a private temporary folder per test, scoped environment variables, whole-file reads.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace glimbra::testing {

// A fresh folder under /tmp for each test, removed afterwards.
class TempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::filesystem::path root;
};

// Sets (or, with none, unsets) an environment variable and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A fresh folder under `parent` (the system temporary folder unless given; kMemoryVolume gives one on another
// volume, in memory), removed with everything in it on destruction.
class TempFolder {
 public:
  explicit TempFolder(const std::filesystem::path& parent = std::filesystem::temp_directory_path());
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// A tmpfs volume: another volume than the temporary folder's, whose files have no persistent ids and no Trash.
inline const std::filesystem::path kMemoryVolume = "/dev/shm";

std::string read_file(const std::filesystem::path& path);

// The copies of the store `store_name` ("settings", "rules", ...) set aside in `folder` as
// <store_name>.corrupt-<seconds>.json, in name order.
std::vector<std::filesystem::path> set_aside_copies(const std::filesystem::path& folder, const std::string& store_name);
void write_file(const std::filesystem::path& path, const std::string& bytes);

#ifdef GLIMBRA_SOURCE_DIR
// The bytes of a file under tests/golden (inline: only the test sources know where the sources are).
inline std::string golden(const std::string& name) {
  return read_file(std::filesystem::path(GLIMBRA_SOURCE_DIR) / "tests" / "golden" / name);
}
#endif

}  // namespace glimbra::testing
