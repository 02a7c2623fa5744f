// The update service: asks the build's update endpoint for a newer signed release, and installs one over this
// program's own file after verifying its minisign signature.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "platform/self_replace.h"
#include "update/minisign.h"
#include "update/semver.h"

namespace glimbra {

struct UpdaterConfig {
  std::string endpoint;  // https address of the release manifest
  std::string pubkey;    // base64 of the text of a minisign public-key file
  std::string current_version;
  std::string platform_key;
  std::string ca_file;  // trust only this PEM file for https; tests alone set it
  std::size_t max_manifest_bytes = std::size_t{1} << 20;
  std::size_t max_download_bytes = std::size_t{512} << 20;
  // A download that receives nothing for this long fails rather than holding the installation.
  std::chrono::seconds download_stall_limit{30};
};

// The settings this build was made with (its endpoint and key, both empty when updates are not set up).
UpdaterConfig build_updater_config();

// True when the build sets both an update endpoint and a key.
bool updates_set_up_in_build(const UpdaterConfig& config);

// A release newer than the running program, as the manifest announced it.
struct AvailableUpdate {
  std::string version;
  std::optional<std::string> notes;
  std::string url;
  std::string signature;  // base64 of the .minisig file's text
};

struct Updater {
  UpdaterConfig config;
  minisign::PublicKey key;
  SemVer current;
};

// Nothing when the endpoint is not an https address, the key does not read or the running version is not semantic.
std::optional<Updater> build_updater(const UpdaterConfig& config);

struct UpdateCheckResult {
  bool ok = false;                        // false: no answer, an error status, or a manifest that does not read
  std::optional<AvailableUpdate> update;  // set only when the release is newer than the running version
};

// Fetches the manifest: status 204 means no update; 200 carries a manifest. Only strictly newer versions are offered.
UpdateCheckResult check_update(const Updater& updater);

// Downloads the release into a private file beside `target`, verifies those exact bytes against the key and the
// trusted comment's "version:" field against the release's version, then puts it in place: renamed over the
// AppImage, or, for the self-contained folder, a tar archive of the new folder whose contents replace the old in
// one rename (it must hold the marker and both executables).
bool download_and_install(const Updater& updater, const AvailableUpdate& update, const platform::SelfInstall& target);

}  // namespace glimbra
