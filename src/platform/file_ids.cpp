/*
 * Reads a volume's file-system type and a 64-bit serial, turns the kernel's persistent file handle
 * into a 16-byte file id, and writes and reads both as lower-case hex text. volume_identity
 * supplies the serial, file_id_at the id, and file_id_text joins them into a 49-character text
 * whose first 17 characters file_id_volume cuts back out. kHex is shared by the writing and the
 * reading, so both keep to lower-case digits.
 */
#include "platform/file_ids.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

namespace glimbra::platform {

namespace {

constexpr char kHex[] = "0123456789abcdef";

#ifndef F2FS_SUPER_MAGIC
constexpr unsigned long F2FS_SUPER_MAGIC = 0xF2F52010;
#endif

// volume_identity and supports_file_ids compare against these exact names, so renaming one changes
// which volumes get serials and file ids.
std::string file_system_name(unsigned long magic) {
  switch (magic) {
    case EXT4_SUPER_MAGIC:
      return "ext4";  // ext2 and ext3 share the magic
    case XFS_SUPER_MAGIC:
      return "xfs";
    case BTRFS_SUPER_MAGIC:
      return "btrfs";
    case F2FS_SUPER_MAGIC:
      return "f2fs";
    case TMPFS_MAGIC:
      return "tmpfs";
    case OVERLAYFS_SUPER_MAGIC:
      return "overlay";
    case NFS_SUPER_MAGIC:
      return "nfs";
    case MSDOS_SUPER_MAGIC:
      return "vfat";
    case FUSE_SUPER_MAGIC:
      return "fuse";
    default: {
      char text[24];
      std::snprintf(text, sizeof text, "0x%lx", magic);
      return text;
    }
  }
}

// The two 32-bit words of f_fsid become one value with the second word on top: words {0x1, 0x2}
// give 0x0000000200000001.
uint64_t fsid_serial(const struct statfs& sf) {
  uint32_t words[2];
  static_assert(sizeof words == sizeof sf.f_fsid);
  std::memcpy(words, &sf.f_fsid, sizeof words);
  return (static_cast<uint64_t>(words[1]) << 32) | words[0];
}

#ifndef FS_IOC_GETFSUUID
struct fsuuid2 {
  uint8_t len;
  uint8_t uuid[16];
};
#define FS_IOC_GETFSUUID _IOR(0x15, 0, struct fsuuid2)
#endif

std::optional<uint64_t> uuid_serial(const std::string& path) {
  // The path itself is opened, non-blocking, only to ask its file system for its UUID; the
  // descriptor is closed before the result is checked.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  fsuuid2 u{};
  const int rc = ::ioctl(fd, FS_IOC_GETFSUUID, &u);
  ::close(fd);
  // A length of 0 or above the 16 bytes of the buffer counts as no UUID.
  if (rc != 0 || u.len == 0 || u.len > sizeof u.uuid) return std::nullopt;
  uint8_t folded[8] = {};
  // Byte i is folded into folded[i % 8], so bytes 0 and 8, 1 and 9, and so on are XORed together.
  for (unsigned i = 0; i < u.len; ++i) folded[i % 8] ^= u.uuid[i];
  uint64_t serial = 0;
  // folded[0] ends up as the least significant byte of the serial.
  for (int i = 7; i >= 0; --i) serial = (serial << 8) | folded[i];
  return serial;
}

}  // namespace

std::optional<VolumeIdentity> volume_identity(const std::string& path) {
  struct statfs sf {};
  if (::statfs(path.c_str(), &sf) != 0) return std::nullopt;
  VolumeIdentity v;
  v.file_system = file_system_name(static_cast<unsigned long>(sf.f_type));
  // Other file systems keep serial 0 and still get an identity; a zero fsid on ext4 or btrfs
  // counts as unreadable.
  if (v.file_system == "ext4" || v.file_system == "btrfs") {
    v.serial = fsid_serial(sf);
    if (v.serial == 0) return std::nullopt;
  } else if (v.file_system == "xfs" || v.file_system == "f2fs") {
    const auto serial = uuid_serial(path);
    if (!serial) return std::nullopt;
    v.serial = *serial;
  }
  return v;
}

bool supports_file_ids(const std::optional<std::string>& file_system) {
  if (!file_system) return false;
  return *file_system == "ext4" || *file_system == "xfs" || *file_system == "btrfs" || *file_system == "f2fs";
}

std::optional<FileId> file_id_at(int dir_fd, const char* name) {
  union {
    file_handle handle;
    char bytes[sizeof(file_handle) + MAX_HANDLE_SZ];
  } buffer{};
  // On input this is the room the buffer gives; the kernel writes back the handle's real length.
  buffer.handle.handle_bytes = MAX_HANDLE_SZ;
  int mount_id = 0;
  if (::name_to_handle_at(dir_fd, name, &buffer.handle, &mount_id, 0) != 0) return std::nullopt;
  const unsigned n = buffer.handle.handle_bytes;
  if (n == 0 || n > MAX_HANDLE_SZ) return std::nullopt;
  // The handle's bytes start at f_handle and run on into the union's extra room.
  const auto* handle_bytes = reinterpret_cast<const uint8_t*>(buffer.bytes) + offsetof(file_handle, f_handle);
  FileId id{};
  // A handle of 16 bytes or fewer is copied as is, the rest of the id staying zero.
  if (n <= id.size()) {
    std::memcpy(id.data(), handle_bytes, n);
    return id;
  }
  // The starting state and the prime of the FNV-1a 128 the header names; every product wraps
  // modulo 2^128.
  unsigned __int128 hash = (static_cast<unsigned __int128>(0x6c62272e07bb0142ULL) << 64) | 0x62b821756295c58dULL;
  const unsigned __int128 prime = (static_cast<unsigned __int128>(1) << 88) | 0x13b;
  auto mix = [&](uint8_t byte) {
    hash ^= byte;
    hash *= prime;
  };
  // The handle type goes in first as four bytes, least significant first, so equal bytes of
  // different handle types give different ids.
  for (int shift = 0; shift < 32; shift += 8)
    mix(static_cast<uint8_t>(static_cast<uint32_t>(buffer.handle.handle_type) >> shift));
  for (unsigned i = 0; i < n; ++i) mix(handle_bytes[i]);
  // The hash's lowest byte becomes id[0].
  for (size_t i = 0; i < id.size(); ++i) id[i] = static_cast<uint8_t>(hash >> (8 * i));
  return id;
}

std::string volume_serial_text(uint64_t serial) {
  std::string text(16, '0');
  // Four bits at a time from the top: serial 0x1f gives fifteen '0's and then "1f".
  for (int i = 0; i < 16; ++i) text[static_cast<size_t>(i)] = kHex[(serial >> (60 - 4 * i)) & 0xF];
  return text;
}

std::optional<uint64_t> volume_serial_of_text(std::string_view text) {
  if (text.size() != 16) return std::nullopt;
  uint64_t serial = 0;
  for (const char digit : text) {
    // The search covers only the 16 digits and not kHex's closing null, so a '\0' in the text is
    // refused, as is any upper-case digit.
    const char* at = std::char_traits<char>::find(kHex, 16, digit);
    if (at == nullptr) return std::nullopt;
    serial = (serial << 4) | static_cast<uint64_t>(at - kHex);
  }
  return serial;
}

std::string file_id_text(uint64_t serial, const FileId& id) {
  // "f" and 16 serial digits fill positions 0 to 16; the zeros padded up to 49 are overwritten by
  // the id's 32 digits, id[15] first.
  std::string text = std::string("f").append(volume_serial_text(serial));
  text.resize(49, '0');
  for (int i = 0; i < 16; ++i) {
    const uint8_t byte = id[15 - i];
    text[17 + 2 * i] = kHex[byte >> 4];
    text[18 + 2 * i] = kHex[byte & 0xF];
  }
  return text;
}

std::string_view file_id_volume(std::string_view id) {
  // The sizes of file_id_text's layout: 49 characters in all, of which the first 17 are "f" and
  // the serial.
  constexpr std::size_t kTextSize = 49, kVolumeSize = 17;
  if (id.size() != kTextSize || id[0] != 'f') return {};
  return id.substr(0, kVolumeSize);
}

}  // namespace glimbra::platform
