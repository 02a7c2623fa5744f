// minisign public keys and signatures, and the checks of a signed file against them (libsodium).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace glimbra::minisign {

using KeyId = std::array<std::uint8_t, 8>;
using Blake2b512 = std::array<std::uint8_t, 64>;

struct PublicKey {
  KeyId key_id{};
  std::array<std::uint8_t, 32> key{};
};

// A signature of the prehashed form ("ED": Ed25519 over the file's BLAKE2b-512); the legacy form is not accepted.
struct Signature {
  KeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;                      // the text after "trusted comment: "
  std::array<std::uint8_t, 64> global_signature{};  // over signature || trusted_comment
};

// Standard base64 with padding, as minisign and the update settings write it.
std::optional<std::string> decode_base64(std::string_view text);

// The text of a public-key file: an "untrusted comment:" line and the base64 of "Ed" || key id || key.
std::optional<PublicKey> parse_public_key(std::string_view file_text);

// The text of a .minisig file: untrusted comment, signature line, trusted comment, global signature line.
std::optional<Signature> parse_signature(std::string_view file_text);

// BLAKE2b-512 of a whole open file, read from its start; nothing when a read fails.
std::optional<Blake2b512> hash_file(int fd);

// True when the key ids match, the signature covers `file_hash` and the global signature covers the trusted comment.
bool verify(const PublicKey& key, const Signature& signature, const Blake2b512& file_hash);

}  // namespace glimbra::minisign
