/*
 * Makes Ed25519 keys with libsodium and writes minisign-format public-key settings and signatures
 * for them. sodium_init is called only in make_signing_key, so it runs before any signing with a
 * key made here.
 */
#include "minisign_signer.h"

#include <cstring>
#include <stdexcept>

namespace glimbra::test {
namespace {

// Prints the eight id bytes from last to first, so the id reads as one 64-bit little-endian
// number, e.g. bytes 01 00 00 00 00 00 00 00 give 0000000000000001.
std::string key_id_hex(const SigningKey& key) {
  static const char digits[] = "0123456789ABCDEF";
  std::string hex;
  for (int i = 7; i >= 0; --i) {
    hex += digits[key.key_id[i] >> 4];
    hex += digits[key.key_id[i] & 15];
  }
  return hex;
}

std::string bytes_of(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace

SigningKey make_signing_key() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium does not start");
  SigningKey key;
  crypto_sign_keypair(key.public_key.data(), key.secret_key.data());
  randombytes_buf(key.key_id.data(), key.key_id.size());
  return key;
}

// The encoded-length macro counts a terminating NUL, so the string is trimmed at that NUL
// afterwards.
std::string encode_base64(std::string_view bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(std::strlen(out.c_str()));
  return out;
}

// The key file's text is base64-encoded again for the setting; its inner base64 line holds "Ed",
// the id and the public key.
std::string public_key_setting(const SigningKey& key) {
  std::string raw =
      "Ed" + bytes_of(key.key_id.data(), key.key_id.size()) + bytes_of(key.public_key.data(), key.public_key.size());
  std::string file = "untrusted comment: minisign public key " + key_id_hex(key) + "\n" + encode_base64(raw) + "\n";
  return encode_base64(file);
}

// Prehashed form: the content is hashed with BLAKE2b to 64 bytes and that hash is signed, which
// the "ED" tag marks. The global signature covers the first signature followed by the trusted
// comment, so editing the comment makes it fail to verify.
std::string sign(const SigningKey& key, std::string_view content, const std::string& trusted_comment) {
  std::array<std::uint8_t, 64> hash{};
  crypto_generichash(hash.data(), hash.size(), reinterpret_cast<const unsigned char*>(content.data()), content.size(),
                     nullptr, 0);
  std::array<std::uint8_t, crypto_sign_BYTES> signature{};
  crypto_sign_detached(signature.data(), nullptr, hash.data(), hash.size(), key.secret_key.data());
  std::string signed_comment = bytes_of(signature.data(), signature.size()) + trusted_comment;
  std::array<std::uint8_t, crypto_sign_BYTES> global{};
  crypto_sign_detached(global.data(), nullptr, reinterpret_cast<const unsigned char*>(signed_comment.data()),
                       signed_comment.size(), key.secret_key.data());
  std::string raw =
      "ED" + bytes_of(key.key_id.data(), key.key_id.size()) + bytes_of(signature.data(), signature.size());
  return "untrusted comment: signature from minisign secret key\n" + encode_base64(raw) +
         "\ntrusted comment: " + trusted_comment + "\n" + encode_base64(bytes_of(global.data(), global.size())) + "\n";
}

}  // namespace glimbra::test
