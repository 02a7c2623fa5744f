/*
 * Makes and removes temporary folders, sets and restores environment variables, and reads and
 * writes whole files. Folders come from mkdtemp, so each has a new name and mode 0700, and
 * remove_all deletes them with its errors ignored.
 */
#include "temp_folder.h"

#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace glimbra::testing {

namespace fs = std::filesystem;

void TempFolderTest::SetUp() {
  char pattern[] = "/tmp/glimbra-test-XXXXXX";
  // An ASSERT in SetUp returns at once, leaving root unset.
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  root = pattern;
}

void TempFolderTest::TearDown() {
  std::error_code ignored;
  fs::remove_all(root, ignored);
}

ScopedEnv::ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
  // The old value is copied now, as setenv below may invalidate getenv's pointer.
  if (const char* old = std::getenv(name)) old_ = old;
  if (value) {
    ::setenv(name, value->c_str(), 1);
  } else {
    ::unsetenv(name);
  }
}

ScopedEnv::~ScopedEnv() {
  if (old_) {
    ::setenv(name_, old_->c_str(), 1);
  } else {
    ::unsetenv(name_);
  }
}

TempFolder::TempFolder(const fs::path& parent) {
  std::string pattern = (parent / "glimbra-test-XXXXXX").string();
  // pattern.data() is writable since C++17, so mkdtemp can fill in the name in place.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::vector<fs::path> set_aside_copies(const fs::path& folder, const std::string& store_name) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    // For "settings" this keeps names starting with "settings.corrupt-".
    if (entry.path().filename().string().starts_with(store_name + ".corrupt-")) found.push_back(entry.path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  // A file that cannot be opened gives an empty string.
  content << file.rdbuf();
  return content.str();
}

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace glimbra::testing
