/*
 * Tests the embedded web file table against the built files on disk under dist. Small helpers read
 * a file's bytes, pick a header out of a response, and form a sha256 source string. The tests
 * check that every built file is served with its exact bytes and content type, that only HTML
 * carries the policy header, that lookup needs an exact path, that the stored script hashes match
 * the module bundle and theme-boot.js, and that a corrupted or mis-sized compressed stream is
 * never served as the original.
 */
#include "shell/web_files.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace glimbra::shell {
namespace {

namespace fs = std::filesystem;
const fs::path kDist = fs::path(GLIMBRA_SOURCE_DIR) / "dist";

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string header(const SchemeResponse& response, const std::string& name) {
  for (const auto& [key, value] : response.headers) {
    if (key == name) return value;
  }
  // An absent header yields an empty string, so a test expecting "" passes when the header is
  // missing.
  return {};
}

std::string sha256_source(const std::string& bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  // The 32-byte digest encodes to 44 base64 characters plus a NUL, which fits in 64 bytes.
  unsigned char text[64] = {};
  EVP_EncodeBlock(text, digest, sizeof digest);
  // The result is quoted in the form used by a Content-Security-Policy source list.
  return "'sha256-" + std::string(reinterpret_cast<char*>(text)) + "'";
}

TEST(WebFiles, EveryBuiltFileIsServedDecompressedWithItsContentType) {
  const auto& table = embedded_web_files();
  std::size_t seen = 0;
  for (const auto& entry : fs::recursive_directory_iterator(kDist)) {
    if (!entry.is_regular_file()) continue;
    // Keys use a leading slash and forward slashes, so dist/assets/app.js becomes
    // "/assets/app.js".
    std::string path = "/" + fs::relative(entry.path(), kDist).generic_string();
    auto response = serve_web_file(table, path, "policy");
    ASSERT_EQ(response.status, 200) << path;
    EXPECT_EQ(response.body, read_file(entry.path())) << path;
    std::string ext = entry.path().extension();
    std::string expected = ext == ".html"  ? "text/html"
                           : ext == ".js"  ? "text/javascript"
                           : ext == ".css" ? "text/css"
                                           : "";
    // For other extensions the content type is left unchecked.
    if (!expected.empty()) {
      EXPECT_EQ(header(response, "Content-Type"), expected) << path;
    }
    ++seen;
  }
  // Matching the count means the table holds no entries beyond the files found on disk.
  EXPECT_EQ(seen, table.count);
}

TEST(WebFiles, OnlyHtmlCarriesThePolicyAndTheRootIsTheIndex) {
  const auto& table = embedded_web_files();
  auto index = serve_web_file(table, "/", "script-src 'self'");
  EXPECT_EQ(index.body, read_file(kDist / "index.html"));
  EXPECT_EQ(header(index, "Content-Security-Policy"), "script-src 'self'");
  // A script response must have no policy header at all.
  EXPECT_EQ(header(serve_web_file(table, "/theme-boot.js", "p"), "Content-Security-Policy"), "");
}

TEST(WebFiles, LookupIsByExactPath) {
  const auto& table = embedded_web_files();
  for (const char* path : {"/nope.js", "/index.html/", "index.html", "/INDEX.HTML", "/theme-boot.js?x=1", ""}) {
    EXPECT_EQ(find_web_file(table, path), nullptr) << path;
    // The empty path is looked up directly but served as "/missing".
    EXPECT_EQ(serve_web_file(table, path == std::string("") ? "/missing" : path, "p").status, 404) << path;
  }
  EXPECT_NE(find_web_file(table, "/theme-boot.js"), nullptr);
}

TEST(WebFiles, ScriptDigestsAreThoseOfTheModuleBundleAndThemeBoot) {
  std::string index = read_file(kDist / "index.html");
  std::smatch module;
  // This captures the src of the first tag whose type="module" comes before src.
  ASSERT_TRUE(std::regex_search(index, module, std::regex(R"re(type="module"[^>]*src="([^"]+)")re")));
  const auto& table = embedded_web_files();
  // Dropping the leading slash stops the path from replacing kDist when joined. Index 0 holds the
  // bundle hash and index 1 the theme-boot hash.
  EXPECT_EQ(table.script_hashes[0], sha256_source(read_file(kDist / module[1].str().substr(1))));
  EXPECT_EQ(table.script_hashes[1], sha256_source(read_file(kDist / "theme-boot.js")));
}

TEST(WebFiles, ADamagedStreamIsRefusedRatherThanServed) {
  const WebFile& real = embedded_web_files().files[0];
  std::string broken(reinterpret_cast<const char*>(real.compressed), real.compressed_size);
  // A flipped middle byte might still decode, so the test accepts either a refusal or bytes that
  // differ.
  broken[broken.size() / 2] ^= 0x55;
  // The damaged entry points into broken's buffer, which must outlive the decompression.
  WebFile damaged{real.path, real.content_type, reinterpret_cast<const unsigned char*>(broken.data()), broken.size(),
                  real.size};
  auto bytes = decompress_web_file(damaged);
  if (bytes) {
    EXPECT_NE(*bytes, *decompress_web_file(real));
  }
  WebFile short_size = real;
  // A declared size one byte short must be refused rather than truncated.
  short_size.size = real.size - 1;
  EXPECT_EQ(decompress_web_file(short_size), std::nullopt);
}

}  // namespace
}  // namespace glimbra::shell
