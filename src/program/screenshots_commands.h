// The commands that drive the Screenshots source: open it at start, read its state, connect, retry,
// disconnect, sync, refresh and reveal it, and the two checks of folder set-up.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "ipc/app_handle.h"
#include "ipc/host.h"
#include "program/screenshots_source.h"

namespace glimbra {

struct AppState;

inline constexpr std::string_view kScreenshotsNotConnectedText = "Screenshots is not connected.";
inline constexpr std::string_view kScreenshotsSyncSlowText =
    "Screenshots is taking longer than expected to sync. It keeps going in the background.";
inline constexpr std::chrono::milliseconds kScreenshotsSyncWait{60'000};
inline constexpr uint64_t kScreenshotsStaleSeconds = 5;

struct ScreenshotsCommandContext {
  AppHandle& app;
  AppState& state;
  ScreenshotsSystem system;
  std::chrono::milliseconds sync_wait = kScreenshotsSyncWait;
};

CommandResult screenshots_open(const ScreenshotsCommandContext& context);
CommandResult screenshots_state(const ScreenshotsCommandContext& context);
CommandResult screenshots_connect(const ScreenshotsCommandContext& context, const std::string& path,
                                  const std::optional<std::string>& pending_glimbra);
CommandResult screenshots_retry(const ScreenshotsCommandContext& context);
CommandResult screenshots_disconnect(const ScreenshotsCommandContext& context);
// {"added": the captures whose ids the next finished scan brought}.
CommandResult screenshots_sync(const ScreenshotsCommandContext& context);
CommandResult screenshots_refresh(const ScreenshotsCommandContext& context);
CommandResult screenshots_reveal(const ScreenshotsCommandContext& context);
CommandResult screenshots_check(const ScreenshotsCommandContext& context, const std::string& path,
                                const std::optional<std::string>& pending_glimbra);
// {"connected", "detected"}: FolderInfo objects or null.
CommandResult setup_screenshots(const ScreenshotsCommandContext& context);

}  // namespace glimbra
