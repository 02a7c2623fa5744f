// Tar archives made in a test (libarchive), gzip-compressed, as the self-contained folder's updates come.
#pragma once

#include <string>
#include <vector>

namespace glimbra::test {

struct ArchiveEntry {
  enum class Kind { file, folder, symlink, hardlink };
  std::string name;
  std::string bytes;  // a file's contents, or where a link points
  Kind kind = Kind::file;
  int mode = 0755;
};

std::string tar_gz(const std::vector<ArchiveEntry>& entries);

}  // namespace glimbra::test
