// Test-time minisign keys and signatures (libsodium), written in the file formats the minisign tool uses.
#pragma once

#include <sodium.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace glimbra::test {

struct SigningKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> public_key{};
  std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> secret_key{};
};

// A fresh Ed25519 key pair with a random key id.
SigningKey make_signing_key();

std::string encode_base64(std::string_view bytes);

// The base64 of the public-key file's text, the form the update settings hold (152 characters).
std::string public_key_setting(const SigningKey& key);

// The text of a .minisig file over `content` (prehashed form) with the given trusted comment.
std::string sign(const SigningKey& key, std::string_view content, const std::string& trusted_comment);

}  // namespace glimbra::test
