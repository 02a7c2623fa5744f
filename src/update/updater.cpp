#include "update/updater.h"

#include <chrono>
#include <filesystem>
#include <vector>

#include "platform/folder_replace.h"
#include "platform/https_get.h"
#include "platform/self_replace.h"
#include "update/release_manifest.h"

namespace glimbra {
namespace {

constexpr std::chrono::seconds kManifestTimeout{30};
constexpr std::chrono::seconds kDownloadTimeout{30 * 60};
constexpr std::string_view kVersionField = "version:";

// The version named by the trusted comment: its one "version:<text>" field among fields split by tabs or spaces.
std::optional<std::string> signed_version(std::string_view comment) {
  std::optional<std::string> version;
  while (!comment.empty()) {
    std::size_t end = comment.find_first_of("\t ");
    std::string_view field = comment.substr(0, end);
    if (field.starts_with(kVersionField)) {
      if (version) return std::nullopt;
      version = std::string(field.substr(kVersionField.size()));
    }
    if (end == std::string_view::npos) break;
    comment.remove_prefix(end + 1);
  }
  return version;
}

}  // namespace

UpdaterConfig build_updater_config() {
  UpdaterConfig config;
  config.endpoint = GLIMBRA_UPDATE_ENDPOINT;
  config.pubkey = GLIMBRA_UPDATE_PUBKEY;
  config.current_version = GLIMBRA_VERSION;
  // An AppImage takes its own download; the self-contained folder takes the platform's archive.
  auto install = platform::self_install();
  config.platform_key = this_platform_key();
  if (install && install->form == platform::SelfInstall::Form::appimage) config.platform_key += "-appimage";
  return config;
}

bool updates_set_up_in_build(const UpdaterConfig& config) { return !config.endpoint.empty() && !config.pubkey.empty(); }

std::optional<Updater> build_updater(const UpdaterConfig& config) {
  if (!config.endpoint.starts_with("https://")) return std::nullopt;
  auto key_file = minisign::decode_base64(config.pubkey);
  if (!key_file) return std::nullopt;
  auto key = minisign::parse_public_key(*key_file);
  auto current = parse_semver(config.current_version);
  if (!key || !current) return std::nullopt;
  return Updater{config, *key, std::move(*current)};
}

UpdateCheckResult check_update(const Updater& updater) {
  std::string body;
  platform::HttpsGetOptions options;
  options.max_bytes = updater.config.max_manifest_bytes;
  options.total_timeout = kManifestTimeout;
  options.ca_file = updater.config.ca_file;
  auto status = platform::https_get(updater.config.endpoint, options, [&](std::string_view piece) {
    body.append(piece);
    return true;
  });
  if (status == 204) return {true, std::nullopt};
  if (status != 200) return {};
  auto manifest = parse_release_manifest(body, updater.config.platform_key);
  if (!manifest) return {};
  auto offered = parse_semver(manifest->version);
  if (!offered) return {};
  if (compare_semver(*offered, updater.current) <= 0) return {true, std::nullopt};
  return {true, AvailableUpdate{manifest->version, manifest->notes, manifest->url, manifest->signature}};
}

bool download_and_install(const Updater& updater, const AvailableUpdate& update, const platform::SelfInstall& target) {
  auto signature_file = minisign::decode_base64(update.signature);
  if (!signature_file) return false;
  auto signature = minisign::parse_signature(*signature_file);
  // Checked before the download as well, so a release signed by another key or for another version costs nothing.
  if (!signature || signature->key_id != updater.key.key_id ||
      signed_version(signature->trusted_comment) != update.version) {
    return false;
  }

  auto staged = platform::StagedReplacement::create_beside(target.path);
  if (!staged) return false;
  platform::HttpsGetOptions options;
  options.max_bytes = updater.config.max_download_bytes;
  options.total_timeout = kDownloadTimeout;
  options.stall_timeout = updater.config.download_stall_limit;
  options.ca_file = updater.config.ca_file;
  auto status = platform::https_get(update.url, options, [&](std::string_view piece) { return staged->write(piece); });
  if (status != 200) return false;

  // The hash is read back from the staged file itself: what is verified is exactly what gets renamed into place.
  auto hash = minisign::hash_file(staged->fd());
  if (!hash || !minisign::verify(updater.key, *signature, *hash)) return false;
  if (target.form == platform::SelfInstall::Form::appimage) return staged->replace_target();
  // The program's own executable and its PDF helper (src/decode/pdf_helpers.cpp) come in the archive, always as a pair.
  const std::vector<std::string> required = {
      platform::kBundleMarker, std::filesystem::path(target.executable).filename().string(), "glimbra-pdf-helper"};
  return platform::replace_folder_from_archive(target.path, staged->fd(), required);
}

}  // namespace glimbra
