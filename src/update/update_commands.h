// The program's update state, the commands update_status, update_check and update_install, and the daily checker.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/json.h"
#include "ipc/host.h"
#include "platform/self_replace.h"
#include "update/updater.h"

namespace glimbra {

inline constexpr const char* kUpdatesNotSetUp = "Updates are not set up in this build.";
inline constexpr const char* kUpdateCheckFailed = "Glimbra Pro could not check for updates. Try again later.";
inline constexpr const char* kUpdateBusy = "Glimbra Pro is still working with your files. Try again in a moment.";
inline constexpr const char* kUpdateFailed = "The update could not be installed. Try again later.";

// What the update commands need from the rest of the program. Every hook may be left empty.
struct UpdateHooks {
  // True while files are being changed: a file-work count above zero, or a rules run holding its lock (tested by
  // trying the lock and releasing it at once).
  std::function<bool()> file_work_in_progress;
  // Writes the metadata store's unsaved changes; then the statistics queue is saved. Both run before a download.
  std::function<void()> flush_metadata;
  std::function<void()> save_statistics_queue;
  // Records the statistics event error_shown with this area and code, count 1.
  std::function<void(const std::string& area, const std::string& code)> record_error_shown;
  // What an installation replaces (the AppImage, or the self-contained folder), or nothing when this build cannot
  // replace itself.
  std::function<std::optional<platform::SelfInstall>()> install_target;
  // Ends the program through its exit path and starts the given file in its place.
  std::function<void(const std::string& executable)> request_restart;
};

struct UpdateState {
  bool updater_configured = false;  // written before any update work starts, read-only afterwards
  UpdaterConfig config;
  UpdateHooks hooks;

  std::mutex mutex;  // guards pending_update only; never held across network or disk work
  std::optional<AvailableUpdate> pending_update;
  std::atomic<bool> update_installing{false};
  std::atomic<bool> install_running{false};  // one installation at a time, from its start to its end
};

// The update state as the page sees it.
struct UpdateStatus {
  bool enabled = false;
  bool available = false;
  std::optional<std::string> version;
  std::optional<std::string> notes;
  std::string current;
  bool installing = false;
};

Json to_json(const UpdateStatus& status);

UpdateStatus update_status_snapshot(UpdateState& state);

// A fresh check that puts its finding (or nothing) into pending_update; nothing when the check failed, which leaves
// pending_update as it was. Without updates set up it returns the snapshot and asks nothing.
std::optional<UpdateStatus> check_for_update(UpdateState& state);

CommandResult update_status(UpdateState& state);
CommandResult update_check(UpdateState& state);

// Nothing when the update was installed and a restart has been requested: the command must not reply then.
std::optional<CommandResult> update_install(UpdateState& state);

// Sleeps for the given time; false ends the checker (only tests stop it, the program's checker runs for good).
using CheckerSleep = std::function<bool(std::chrono::seconds)>;

// Forever: wait 60 s, check, announce a newer release with "update-available", wait 24 h.
void update_checker_loop(UpdateState& state, const EventEmitter& emit, const CheckerSleep& sleep);

// Starts the checker on its own thread, which lives as long as the process.
void start_update_checker(std::shared_ptr<UpdateState> state, EventEmitter emit);

}  // namespace glimbra
