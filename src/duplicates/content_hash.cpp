#include "duplicates/content_hash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cerrno>
#include <optional>

#include "platform/file_calls.h"

namespace glimbra::duplicates {

namespace {

using platform::file_calls;

// Closes the descriptor on every way out.
struct OpenFile {
  int fd;
  ~OpenFile() { file_calls().close(fd); }
};

std::string hex_text(const unsigned char* bytes, unsigned size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(size * 2u, '0');
  for (unsigned i = 0; i < size; ++i) {
    text[2 * i] = kDigits[bytes[i] >> 4];
    text[2 * i + 1] = kDigits[bytes[i] & 0x0f];
  }
  return text;
}

}  // namespace

// The algorithm is fetched once; each file only resets the context.
struct ContentHasher::Digest {
  EVP_MD* sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  ~Digest() {
    EVP_MD_CTX_free(context);
    EVP_MD_free(sha256);
  }
};

ContentHasher::ContentHasher(std::function<bool(const platform::FileStatus&)> is_online_only)
    : is_online_only_(std::move(is_online_only)),
      buffer_(std::make_unique<unsigned char[]>(kHashReadBytes)),
      digest_(std::make_unique<Digest>()) {}

ContentHasher::~ContentHasher() = default;

void release_thread_hashing_state() { OPENSSL_thread_stop(); }

FileHash ContentHasher::hash_file(const std::string& path, uint64_t size, int64_t modified_at) {
  const auto unreadable = [] { return FileHash{HashOutcome::unreadable, {}, {}}; };
  const platform::OpenedFile opened = platform::open_regular_file(path);
  if (opened.fd < 0) return unreadable();
  const OpenFile file{opened.fd};

  const std::optional<platform::FileStatus> before = platform::regular_file_status(file.fd);
  if (!before) return unreadable();
  if (is_online_only_(*before)) return FileHash{HashOutcome::online_only, {}, {}};
  if (before->size != size || before->modified_at != modified_at) return unreadable();
  const std::optional<platform::FileStamp> stamp_before = platform::stamp_of_file(file.fd);
  if (!stamp_before) return unreadable();

  if (digest_->sha256 == nullptr || digest_->context == nullptr ||
      EVP_DigestInit_ex(digest_->context, digest_->sha256, nullptr) != 1) {
    return unreadable();
  }
  uint64_t total = 0;
  for (;;) {
    const ssize_t got = file_calls().read(file.fd, buffer_.get(), kHashReadBytes);
    if (got < 0) {
      if (errno == EINTR) continue;
      return unreadable();
    }
    if (got == 0) break;
    total += static_cast<uint64_t>(got);
    // A file that keeps growing is not followed past the size it should have.
    if (total > size) return unreadable();
    if (EVP_DigestUpdate(digest_->context, buffer_.get(), static_cast<std::size_t>(got)) != 1) return unreadable();
  }

  const std::optional<platform::FileStatus> after = platform::regular_file_status(file.fd);
  // A file that became online only while it was read is unreadable, not online only.
  if (!after || total != before->size || *after != *before || is_online_only_(*after)) return unreadable();
  // A rewrite of the same length whose time was set back meanwhile shows only in the status-change time.
  const std::optional<platform::FileStamp> stamp_after = platform::stamp_of_file(file.fd);
  if (!stamp_after || *stamp_after != *stamp_before) return unreadable();

  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned digest_size = 0;
  if (EVP_DigestFinal_ex(digest_->context, digest, &digest_size) != 1) return unreadable();
  return FileHash{HashOutcome::hashed, hex_text(digest, digest_size), *stamp_before};
}

}  // namespace glimbra::duplicates
