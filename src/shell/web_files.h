// The page's files, embedded Brotli-compressed in the executable and served by exact path.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ipc/host.h"

namespace glimbra::shell {

struct WebFile {
  const char* path;  // absolute, beginning with "/"
  const char* content_type;
  const unsigned char* compressed;
  std::size_t compressed_size;
  std::size_t size;
};

// A generated table: `slots` maps the seeded hash of a path to an index into `files`, or -1.
struct WebFileTable {
  const WebFile* files;
  std::size_t count;
  const int* slots;
  std::size_t slot_count;
  std::uint32_t seed;
  // The policy's hash sources of the module bundle and of /theme-boot.js, in that order.
  std::array<const char*, 2> script_hashes;
};

// The table built from the page at build time.
const WebFileTable& embedded_web_files();

const WebFile* find_web_file(const WebFileTable& table, std::string_view path);

// The file's bytes, or nothing when the stored stream does not decompress to its recorded size.
std::optional<std::string> decompress_web_file(const WebFile& file);

// Answers a request for `path` ("/" means "/index.html"): the bytes with their content type, the policy
// header on HTML, 404 for an unknown path. `transform_html` may rewrite an HTML document before it is sent.
SchemeResponse serve_web_file(const WebFileTable& table, std::string_view path, const std::string& html_policy,
                              std::string (*transform_html)(std::string) = nullptr);

}  // namespace glimbra::shell
