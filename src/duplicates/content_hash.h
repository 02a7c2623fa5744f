// The SHA-256 of a capture file's contents, read in 1 MiB pieces and checked against the capture's record
// before and after the read, so a file that changed meanwhile is never given a hash.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/file_stamp.h"
#include "platform/regular_file.h"

namespace glimbra::duplicates {

enum class HashOutcome : uint8_t { hashed, online_only, unreadable };

struct FileHash {
  HashOutcome outcome = HashOutcome::unreadable;
  std::string hex;            // 64 lower-case hexadecimal digits when hashed
  platform::FileStamp stamp;  // of the file read, when hashed
};

inline constexpr std::size_t kHashReadBytes = 1u << 20;

// Frees what hashing left in the calling thread's own state, which OpenSSL otherwise frees only as the thread ends:
// for a thread that says it is done before it ends, so nothing of it outlives a process that ends on that word.
void release_thread_hashing_state();

// Hashes one file after another through a single buffer and digest context.
class ContentHasher {
 public:
  explicit ContentHasher(std::function<bool(const platform::FileStatus&)> is_online_only);
  ~ContentHasher();
  ContentHasher(const ContentHasher&) = delete;
  ContentHasher& operator=(const ContentHasher&) = delete;

  // The file at `path` (no final link followed; nothing but a regular file) when it still has the recorded
  // size and modification time and kept them while it was read. A file kept online only is never read.
  FileHash hash_file(const std::string& path, uint64_t size, int64_t modified_at);

 private:
  struct Digest;
  std::function<bool(const platform::FileStatus&)> is_online_only_;
  std::unique_ptr<unsigned char[]> buffer_;
  std::unique_ptr<Digest> digest_;
};

}  // namespace glimbra::duplicates
