// The capture files being moved or recycled right now, process-wide, so that two operations on one file (a
// command and a rules run) take turns: the second sees what the first left, never a half-done move.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>

namespace glimbra::fileops {

// Holds one file (by device and inode) for its lifetime; waits while another holder has it.
class FileInFlight {
 public:
  FileInFlight(dev_t device, ino_t inode);
  ~FileInFlight();
  FileInFlight(const FileInFlight&) = delete;
  FileInFlight& operator=(const FileInFlight&) = delete;

 private:
  dev_t device_;
  ino_t inode_;
};

// Holds the file at `path` (links followed); none when it cannot be read.
std::unique_ptr<FileInFlight> hold_file(const std::filesystem::path& path);

}  // namespace glimbra::fileops
