// The file ids the program's libraries give to files with several names, shared by them: a file with a name in the
// Glimbra folder and another in the Screenshots folder (hard links) is two captures, each with an id of its own.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace glimbra::library {

// A name a library gives its file's id, as the pass that listed it saw the file.
struct FileIdClaim {
  std::string id;
  std::string path;  // raw bytes
  dev_t device = 0;
  ino_t inode = 0;
};

class SharedFileIds {
 public:
  // Whether each of `claims` may give its name the file's id: not while another library holds that id for a name
  // that is still that file, since a name keeps the id it had. The ids granted are `holder`'s from now on, taken from
  // a library whose name no longer holds the file.
  std::vector<bool> claim(std::uint64_t holder, const std::vector<FileIdClaim>& claims);

  // The ids `holder` gives its names once the snapshot that shows them is published: any other it held goes free.
  void settle(std::uint64_t holder, const std::vector<FileIdClaim>& listed);

  // Everything `holder` held goes free (its library closed).
  void release(std::uint64_t holder);

 private:
  struct Holding {
    std::uint64_t holder = 0;
    FileIdClaim name;
  };
  std::mutex mutex_;
  std::unordered_map<std::string, Holding> held_;
};

}  // namespace glimbra::library
