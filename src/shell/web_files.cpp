/*
 * Finds an embedded page file by hashing its path into a slot table and confirming the exact path,
 * then Brotli-decodes it to its recorded size and wraps it as a scheme response. HTML responses
 * also get the content policy header and the optional rewrite.
 */
#include "shell/web_files.h"

#include <brotli/decode.h>

namespace glimbra::shell {

namespace {

// Folds each byte into a 32-bit value that starts from the table's seed, xoring and then
// multiplying. It must match the hash the table was generated with; callers ensure slot_count is
// not zero.
std::size_t slot_of(std::uint32_t seed, std::string_view path, std::size_t slot_count) {
  std::uint32_t hash = 0x811c9dc5u ^ seed;
  for (unsigned char byte : path) {
    hash ^= byte;
    hash *= 0x01000193u;
  }
  return hash % slot_count;
}

}  // namespace

const WebFile* find_web_file(const WebFileTable& table, std::string_view path) {
  if (table.slot_count == 0) return nullptr;
  // A slot holds one index at most, so a path that lands in another file's slot is told apart only
  // by the exact comparison below.
  int index = table.slots[slot_of(table.seed, path, table.slot_count)];
  if (index < 0) return nullptr;
  const WebFile& file = table.files[index];
  return path == file.path ? &file : nullptr;
}

std::optional<std::string> decompress_web_file(const WebFile& file) {
  // The buffer is sized to the recorded size: a stream decoding to more fails for lack of room,
  // and one decoding to less fails the size check.
  std::string out(file.size, '\0');
  std::size_t decoded = file.size;
  auto status = BrotliDecoderDecompress(file.compressed_size, file.compressed, &decoded,
                                        reinterpret_cast<std::uint8_t*>(out.data()));
  if (status != BROTLI_DECODER_RESULT_SUCCESS || decoded != file.size) return std::nullopt;
  return out;
}

SchemeResponse serve_web_file(const WebFileTable& table, std::string_view path, const std::string& html_policy,
                              std::string (*transform_html)(std::string)) {
  if (path == "/") path = "/index.html";
  const WebFile* file = find_web_file(table, path);
  if (!file) return {404, {{"Content-Type", "text/plain"}}, "not found"};
  auto bytes = decompress_web_file(*file);
  if (!bytes) return {500, {{"Content-Type", "text/plain"}}, "damaged file"};
  SchemeResponse response{200, {{"Content-Type", file->content_type}}, std::move(*bytes)};
  // Only HTML gets the policy header and the rewrite; other types go out exactly as decoded.
  if (std::string_view(file->content_type) == "text/html") {
    response.headers.emplace_back("Content-Security-Policy", html_policy);
    if (transform_html) response.body = transform_html(std::move(response.body));
  }
  return response;
}

}  // namespace glimbra::shell
