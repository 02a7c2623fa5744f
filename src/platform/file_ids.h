// Persistent file ids and volume identity, the two halves of a "f" capture id.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dir_listing.h"

namespace glimbra::platform {

struct VolumeIdentity {
  uint64_t serial = 0;
  std::string file_system;  // "ext4", "xfs", "btrfs", "f2fs", or another short name
};

// The volume of `path`: a 64-bit serial that survives reboots, read by one fixed method per file-system type
// (ext2/3/4 and btrfs: statfs f_fsid, which those file systems derive from their UUID; xfs and f2fs:
// FS_IOC_GETFSUUID folded to 64 bits). Other types get serial 0. None when the volume cannot be read.
std::optional<VolumeIdentity> volume_identity(const std::string& path);

// True for the file systems whose handles and serials make stable ids: ext2/3/4, xfs, btrfs, f2fs.
bool supports_file_ids(const std::optional<std::string>& file_system);

// The file id of `name` inside the open folder `dir_fd`, from the kernel's persistent file handle
// (name_to_handle_at, links not followed). The handle already holds the inode generation, so a reused inode
// number gives a new id. Byte order: handle bytes 0..n-1 are the id's bytes 0..n-1 (byte 0 least
// significant), zero-extended when the handle is shorter than 16 bytes; a longer handle (btrfs) is
// reduced to 128 bits by FNV-1a 128 over its type and bytes.
std::optional<FileId> file_id_at(int dir_fd, const char* name);

// A volume serial as 16 lower-case hex digits (most significant first), and back; none for any other text.
std::string volume_serial_text(uint64_t serial);
std::optional<uint64_t> volume_serial_of_text(std::string_view text);

// The id text: "f", the serial as volume_serial_text writes it, the file id as 32 hex digits (most significant
// first).
std::string file_id_text(uint64_t serial, const FileId& id);

// The volume part of such an id text ("f" and the serial's digits); empty for any other text.
std::string_view file_id_volume(std::string_view id);

}  // namespace glimbra::platform
