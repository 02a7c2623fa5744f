/*
 * Reads minisign key and signature files and checks a file's BLAKE2b-512 hash against them with
 * libsodium. Parsing splits the text into lines, base64-decodes a fixed-length binary line and
 * slices its fields at fixed offsets. hash_file streams the file, and verify checks the key id,
 * the signature over the hash and the global signature over the trusted comment. libsodium is
 * initialised on the first call that needs it.
 */
#include "update/minisign.h"

#include <sodium.h>

#include <cstring>
#include <vector>

#include "platform/regular_file.h"

namespace glimbra::minisign {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment:";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

bool sodium_ready() {
  // A function-local static runs sodium_init once, even across threads, and a failed init makes
  // every later call fail too.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// Splits on "\n", dropping a "\r" before it; a final newline does not make an extra line.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // For "a\r\nb\n" the result is "a" and "b", and an empty text gives no lines.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

template <std::size_t N>
bool decode_exact(std::string_view text, std::array<std::uint8_t, N>& out) {
  auto bytes = decode_base64(text);
  if (!bytes || bytes->size() != N) return false;
  std::memcpy(out.data(), bytes->data(), N);
  return true;
}

}  // namespace

std::optional<std::string> decode_base64(std::string_view text) {
  if (!sodium_ready()) return std::nullopt;
  // Every 4 base64 characters hold at most 3 bytes, plus slack for a partial group. With no ignore
  // set, characters such as spaces make the decode fail.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

std::optional<PublicKey> parse_public_key(std::string_view file_text) {
  auto lines = lines_of(file_text);
  if (lines.size() != 2 || !lines[0].starts_with(kUntrustedPrefix)) return std::nullopt;
  std::array<std::uint8_t, 42> raw{};
  // 42 bytes: the two-byte "Ed" tag, the 8-byte key id at offset 2 and the 32-byte key at offset
  // 10.
  if (!decode_exact(lines[1], raw) || raw[0] != 'E' || raw[1] != 'd') return std::nullopt;
  PublicKey key;
  std::memcpy(key.key_id.data(), raw.data() + 2, key.key_id.size());
  std::memcpy(key.key.data(), raw.data() + 10, key.key.size());
  return key;
}

std::optional<Signature> parse_signature(std::string_view file_text) {
  auto lines = lines_of(file_text);
  if (lines.size() != 4 || !lines[0].starts_with(kUntrustedPrefix) || !lines[2].starts_with(kTrustedPrefix)) {
    return std::nullopt;
  }
  std::array<std::uint8_t, 74> raw{};
  // 74 bytes: the "ED" tag, the key id at offset 2 and the 64-byte signature at offset 10. A
  // signature tagged "Ed" is refused here.
  if (!decode_exact(lines[1], raw) || raw[0] != 'E' || raw[1] != 'D') return std::nullopt;
  Signature signature;
  std::memcpy(signature.key_id.data(), raw.data() + 2, signature.key_id.size());
  std::memcpy(signature.signature.data(), raw.data() + 10, signature.signature.size());
  signature.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
  if (!decode_exact(lines[3], signature.global_signature)) return std::nullopt;
  return signature;
}

std::optional<Blake2b512> hash_file(int fd) {
  if (!sodium_ready()) return std::nullopt;
  crypto_generichash_state state;
  Blake2b512 hash{};
  if (crypto_generichash_init(&state, nullptr, 0, hash.size()) != 0) return std::nullopt;
  std::vector<unsigned char> buffer(1 << 16);
  for (std::uint64_t offset = 0;;) {
    // Reads at explicit offsets from 0, so the descriptor's current position does not matter, and
    // a zero-byte read ends the file.
    const std::int64_t got = platform::read_once_at(fd, offset, buffer.data(), buffer.size());
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    crypto_generichash_update(&state, buffer.data(), static_cast<std::size_t>(got));
    offset += static_cast<std::uint64_t>(got);
  }
  crypto_generichash_final(&state, hash.data(), hash.size());
  return hash;
}

bool verify(const PublicKey& key, const Signature& signature, const Blake2b512& file_hash) {
  if (!sodium_ready() || key.key_id != signature.key_id) return false;
  if (crypto_sign_verify_detached(signature.signature.data(), file_hash.data(), file_hash.size(), key.key.data()) !=
      0) {
    return false;
  }
  // The global signature covers the raw signature bytes followed by the trusted comment text, so
  // changing either makes this check fail.
  std::string signed_comment(reinterpret_cast<const char*>(signature.signature.data()), signature.signature.size());
  signed_comment += signature.trusted_comment;
  return crypto_sign_verify_detached(signature.global_signature.data(),
                                     reinterpret_cast<const unsigned char*>(signed_comment.data()),
                                     signed_comment.size(), key.key.data()) == 0;
}

}  // namespace glimbra::minisign
