/*
 * Mounts tmpfs, ramfs, bind and FUSE exFAT volumes on test folders and records each target in
 * mounted_, so the destructor can detach them newest first. The kernel mounts return 0 or the
 * errno of the refusal, and the exFAT one returns an empty string or a message. A target is
 * recorded only after its mount succeeds.
 */
#include "scoped_mounts.h"

#include <sys/mount.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <string>
#include <system_error>

#include "support/command_output.h"

namespace glimbra::testing {

ScopedMounts::~ScopedMounts() {
  // A copy of the name: unmount erases the entry it is given.
  while (!mounted_.empty()) unmount(std::filesystem::path(mounted_.back()));
}

int ScopedMounts::tmpfs(const std::filesystem::path& target) {
  // The tmpfs is capped at 4 MiB.
  if (::mount("tmpfs", target.c_str(), "tmpfs", 0, "size=4m") != 0) return errno;
  mounted_.push_back(target);
  return 0;
}

int ScopedMounts::bind(const std::filesystem::path& source, const std::filesystem::path& target) {
  if (::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) return errno;
  mounted_.push_back(target);
  return 0;
}

int ScopedMounts::ramfs(const std::filesystem::path& target) {
  if (::mount("ramfs", target.c_str(), "ramfs", 0, "mode=0755") != 0) return errno;
  mounted_.push_back(target);
  return 0;
}

std::string ScopedMounts::exfat(const std::filesystem::path& image, const std::filesystem::path& target) {
  std::error_code error;
  std::ofstream{image}.close();
  // The image is created or truncated just above, then grown to 8 MiB (8 << 20 bytes) before
  // mkfs.exfat formats it.
  std::filesystem::resize_file(image, std::uintmax_t{8} << 20, error);
  if (error) return "the image file: " + error.message();
  const CommandOutput mounted =
      run_command("mkfs.exfat " + shell_quoted(image) + " >/dev/null && mount -t exfat-fuse -o loop " +
                  shell_quoted(image) + " " + shell_quoted(target));
  if (mounted.exit_code != 0) return "exit code " + std::to_string(mounted.exit_code) + ": " + mounted.output;
  mounted_.push_back(target);
  return {};
}

int ScopedMounts::tmpfs_or_bind(bool bind, const std::filesystem::path& source, const std::filesystem::path& target) {
  return bind ? this->bind(source, target) : tmpfs(target);
}

bool ScopedMounts::unmount(const std::filesystem::path& target) {
  const auto newest = std::find(mounted_.rbegin(), mounted_.rend(), target);
  // Only the newest record of the target goes; std::next(newest).base() turns the reverse iterator
  // into the forward iterator of that same element.
  if (newest != mounted_.rend()) mounted_.erase(std::next(newest).base());
  return ::umount2(target.c_str(), MNT_DETACH) == 0;
}

}  // namespace glimbra::testing
