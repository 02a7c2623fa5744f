/*
 * Serves the update commands and runs the background check. A check builds an updater, asks for a
 * release and stores the result as the pending update under the state's mutex. Status snapshots
 * read the pending update; installation takes it out, downloads, installs and asks for a restart.
 * install_running lets one installation run at a time, while update_installing only marks the
 * download-and-install span for status reports.
 */
#include "update/update_commands.h"

#include <utility>

#include "platform/threads.h"

namespace glimbra {
namespace {

// The first background check comes 60 s after start, then one every 24 hours.
constexpr std::chrono::seconds kCheckDelay{60};
constexpr std::chrono::seconds kCheckInterval{24 * 60 * 60};

Json text_or_null(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

std::optional<AvailableUpdate> take_pending(UpdateState& state) {
  std::lock_guard lock(state.mutex);
  // exchange hands the update to one caller and leaves none pending, so a status read after that
  // reports nothing available.
  return std::exchange(state.pending_update, std::nullopt);
}

void record_error_shown(UpdateState& state, const char* code) {
  if (state.hooks.record_error_shown) state.hooks.record_error_shown("update", code);
}

void run_hook(const std::function<void()>& hook) {
  if (hook) hook();
}

// Clears the one-installation flag when an installation ends without restarting the program.
struct InstallRunningGuard {
  std::atomic<bool>& flag;
  bool keep = false;
  ~InstallRunningGuard() {
    if (!keep) flag.store(false);
  }
};

}  // namespace

Json to_json(const UpdateStatus& status) {
  Json json = Json::object();
  json["enabled"] = status.enabled;
  json["available"] = status.available;
  json["version"] = text_or_null(status.version);
  json["notes"] = text_or_null(status.notes);
  json["current"] = status.current;
  json["installing"] = status.installing;
  return json;
}

UpdateStatus update_status_snapshot(UpdateState& state) {
  UpdateStatus status;
  status.enabled = state.updater_configured;
  status.current = state.config.current_version;
  {
    std::lock_guard lock(state.mutex);
    if (state.pending_update) {
      status.available = true;
      status.version = state.pending_update->version;
      status.notes = state.pending_update->notes;
    }
  }
  status.installing = state.update_installing.load();
  return status;
}

std::optional<UpdateStatus> check_for_update(UpdateState& state) {
  // Without a configured updater, this makes no request and only reports the current status.
  if (!state.updater_configured) return update_status_snapshot(state);
  auto updater = build_updater(state.config);
  if (!updater) return std::nullopt;
  UpdateCheckResult result = check_update(*updater);
  if (!result.ok) return std::nullopt;
  {
    std::lock_guard lock(state.mutex);
    state.pending_update = std::move(result.update);
  }
  return update_status_snapshot(state);
}

CommandResult update_status(UpdateState& state) {
  return CommandResult::success(to_json(update_status_snapshot(state)));
}

CommandResult update_check(UpdateState& state) {
  if (!state.updater_configured) return CommandResult::failure(kUpdatesNotSetUp);
  auto status = check_for_update(state);
  if (!status) {
    record_error_shown(state, "check_failed");
    return CommandResult::failure(kUpdateCheckFailed);
  }
  return CommandResult::success(to_json(*status));
}

std::optional<CommandResult> update_install(UpdateState& state) {
  std::optional<platform::SelfInstall> target;
  if (state.updater_configured && state.hooks.install_target) target = state.hooks.install_target();
  // Only a self-contained build can replace itself; any other build has no updates to install.
  if (!target) return CommandResult::failure(kUpdatesNotSetUp);
  if (state.hooks.file_work_in_progress && state.hooks.file_work_in_progress()) {
    return CommandResult::failure(kUpdateBusy);
  }
  // exchange returns the earlier value, so only the caller that flips false to true goes on. The
  // guard is built after it, so a refused caller never clears another installation's flag.
  if (state.install_running.exchange(true)) return CommandResult::failure(kUpdateBusy);
  InstallRunningGuard running{state.install_running};

  auto update = take_pending(state);
  if (!update) {
    // With nothing pending, one fresh check runs, and a check that succeeds but finds no release
    // ends as an install failure.
    if (!check_for_update(state)) return CommandResult::failure(kUpdateCheckFailed);
    update = take_pending(state);
    if (!update) return CommandResult::failure(kUpdateFailed);
  }

  run_hook(state.hooks.flush_metadata);
  state.update_installing.store(true);
  run_hook(state.hooks.save_statistics_queue);

  auto updater = build_updater(state.config);
  bool installed = updater && download_and_install(*updater, *update, *target);
  // Cleared on failure and on success alike; on failure the guard also clears install_running.
  state.update_installing.store(false);
  if (!installed) {
    record_error_shown(state, "install_failed");
    return CommandResult::failure(kUpdateFailed);
  }
  // Keeps install_running set after a good install, so no second installation starts before the
  // restart, and no command result is returned.
  running.keep = true;
  if (state.hooks.request_restart) state.hooks.request_restart(target->executable);
  return std::nullopt;
}

void update_checker_loop(UpdateState& state, const EventEmitter& emit, const CheckerSleep& sleep) {
  for (;;) {
    // A sleep that returns false ends the loop, but the sleep given by start_update_checker always
    // returns true.
    if (!sleep(kCheckDelay)) return;
    try {
      auto status = check_for_update(state);
      // An update is announced only when one is available and an emitter was given.
      if (status && status->available && emit) emit("update-available", to_json(*status));
    } catch (...) {
      // A failed check or announcement waits for the next cycle like any other.
    }
    if (!sleep(kCheckInterval)) return;
  }
}

void start_update_checker(std::shared_ptr<UpdateState> state, EventEmitter emit) {
  platform::spawn_named_thread("update-checker", [state = std::move(state), emit = std::move(emit)] {
    update_checker_loop(*state, emit, [](std::chrono::seconds duration) {
      std::this_thread::sleep_for(duration);
      return true;
    });
  }).detach();
}

}  // namespace glimbra
