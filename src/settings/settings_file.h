// settings.json: where it lives, its strict reader, its pretty writer and the compact form for replies.
#pragma once

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "base/json.h"
#include "settings/settings.h"

namespace glimbra {

inline constexpr std::string_view kUnknownPathText = "unknown path";
inline constexpr std::string_view kSettingsStoreName = "settings";

// The program writes a few hundred bytes; a settings file above this size is not read at all.
inline constexpr std::size_t kMaxSettingsBytes = std::size_t{1} << 20;

// $XDG_CONFIG_HOME/com.glimapp.GlimbraPro/settings.json; none (reported as "unknown path") when no
// configuration folder is known. Worked out afresh on every call.
std::optional<std::filesystem::path> settings_file_path();

// Every read-change-write of settings.json holds this lock, in this process, from the read to the write.
// It comes before the statistics lock when both are taken.
std::unique_lock<std::mutex> lock_settings_file();

// The settings read from the file, or the read-problem text when the file exists but cannot be read.
struct SettingsRead {
  std::optional<Settings> settings;
  std::string problem_text;
};

// A missing file gives the defaults; a file that does not parse (also one naming a folder by a text that holds a
// NUL) or is above kMaxSettingsBytes (seen before it is read) is set aside as settings.corrupt-<seconds>.json and
// gives the defaults; an unreadable file gives the "your settings" read-problem text and is left alone.
// The file is read only when its stamp changed since the last read; every call looks at the stamp, so
// a change made by another process is seen by the next call.
SettingsRead load_settings(const std::filesystem::path& path);

// What the user is told when load_settings set the file at `path` aside in this process (settings_set_aside_text
// or settings_too_large_text); none when it did not.
std::optional<std::string> settings_set_aside_notice(const std::filesystem::path& path);

// "Glimbra Pro couldn’t read your settings, so it started with the default settings. ..." for settings that
// were set aside.
std::string settings_set_aside_text();

// "Glimbra Pro couldn’t read your settings because the file where it keeps them is too large, ..." for settings
// set aside unread.
std::string settings_too_large_text();

// Writes the record in the pretty form through the atomic store write.
std::error_code save_settings(const std::filesystem::path& path, const Settings& settings);

// The record as its JSON object: the file's keys, order and omissions.
Json settings_to_json(const Settings& settings);

// The compact text of settings_to_json, as replies carry it.
std::string serialize_settings(const Settings& settings);

// The record that the file's text holds, or none when the text breaks any rule of the reader.
std::optional<Settings> parse_settings(std::string_view text);

}  // namespace glimbra
