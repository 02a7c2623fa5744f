#include "program/app.h"

#include <cstdint>
#include <functional>
#include <system_error>

#include "analytics/recorder.h"
#include "base/fatal.h"
#include "fileops/move_journal.h"
#include "ipc/dispatch.h"
#include "metadata/record_places.h"
#include "platform/app_folders.h"
#include "platform/os_error.h"
#include "platform/self_replace.h"
#include "program/app_rules.h"
#include "program/app_state.h"
#include "program/app_statistics.h"
#include "program/capture_lookup.h"
#include "program/capture_places.h"
#include "program/program_commands.h"
#include "program/screenshots_commands.h"
#include "program/state_stores.h"
#include "settings/settings_file.h"
#include "stores/store_recovery.h"
#include "thumbnails/cache_files.h"
#include "thumbnails/job_queue.h"
#include "thumbnails/scheme.h"

namespace glimbra {

namespace {

constexpr Rgba kLightBackground{0xff, 0xff, 0xff, 0xff};
constexpr Rgba kDarkBackground{0x24, 0x27, 0x25, 0xff};

// On focus, a library whose last scan ended at least this long ago scans again for changes made meanwhile.
constexpr std::uint64_t kGlimbraStaleSeconds = 2;

// Starts a background thread that lives as long as the process; without one the program cannot run.
void start_for_good(const std::function<void()>& start) {
  try {
    start();
  } catch (const std::system_error& error) {
    fatal(std::string("failed to spawn thread: ") + error.what());
  }
}

EventEmitter emitter(AppHandle& app) {
  return [&app](const std::string& name, const Json& payload) { app.emit(name, payload); };
}

std::optional<Settings> load_settings_or_none(const std::optional<std::filesystem::path>& path) {
  if (!path) return std::nullopt;
  return load_settings(*path).settings;
}

// The saved appearance as the window's theme: light, or nothing to follow the system; dark otherwise, also
// when the settings cannot be found or read.
std::optional<Theme> window_theme_choice() {
  auto settings = load_settings_or_none(settings_file_path());
  if (settings && settings->appearance == Appearance::Light) return Theme::light;
  if (settings && settings->appearance == Appearance::System) return std::nullopt;
  return Theme::dark;
}

void apply_saved_theme_and_show(Window& window) {
  std::optional<Theme> choice = window_theme_choice();
  window.set_theme(choice);
  std::optional<Theme> shown = choice ? choice : window.theme();
  window.set_background_color(shown == Theme::light ? kLightBackground : kDarkBackground);
  window.show();
}

// Saves what the exit path saves, then starts the new program in this process's place.
void restart_into(AppState& state, const std::string& executable) {
  save_before_exit(state);
  const int error = platform::restart_as(executable);
  fatal("failed to restart into " + executable + ": " + platform::os_error_text(error));
}

std::shared_ptr<UpdateState> build_update_state(AppState& state, bool updater_configured) {
  auto update = std::make_shared<UpdateState>();
  update->updater_configured = updater_configured;
  update->config = build_updater_config();
  update->hooks.file_work_in_progress = [&state] { return file_work_in_progress(state); };
  update->hooks.flush_metadata = [&state] { save_before_exit(state); };
  update->hooks.install_target = platform::self_install;
  update->hooks.request_restart = [&state](const std::string& executable) { restart_into(state, executable); };
  update->hooks.record_error_shown = [&state](const std::string& area, const std::string& code) {
    record_statistics(analytics::statistics_recorder(state.analytics), error_shown_event(area.c_str(), code.c_str()));
  };
  return update;
}

MetadataStoreHandle open_metadata_store_or_end(const std::filesystem::path& path) {
  try {
    return open_metadata_store(path);
  } catch (const std::system_error& error) {
    fatal(std::string("metadata save thread: ") + error.what());
  }
}

}  // namespace

std::optional<std::string> setup_app(Program& program, AppHandle& app, bool updater_configured) {
  const auto data_folder = platform::app_data_folder();
  if (!data_folder) return std::string(kUnknownPathText);
  const auto thumbnails_folder = platform::thumbnails_folder();
  if (!thumbnails_folder) return std::string(kUnknownPathText);
  const auto settings_path = settings_file_path();
  if (!settings_path) return std::string(kUnknownPathText);
  // This first read sets aside a settings.json that does not parse, before anything else reads it.
  const SettingsRead settings_at_start = load_settings(*settings_path);

  MetadataStoreHandle metadata = open_metadata_store_or_end(*data_folder / "library-metadata.json");
  auto collections = std::make_shared<CollectionsStore>(*data_folder / "collections.json");
  auto hash_cache = duplicates::load_hash_cache(*data_folder / "hash-cache.json");
  auto rules_store = std::make_shared<rules::RulesStore>(*data_folder / "rules.json");
  auto state = std::make_shared<AppState>(std::move(metadata), std::move(collections), std::move(rules_store));
  // Weakly: the store is shared with its saver and may outlive the state, which then lists nothing.
  set_capture_where(*state->metadata_store.store,
                    [weak = state->weak_from_this()](const std::string& id) -> std::optional<CapturePlace> {
                      const auto alive = weak.lock();
                      return alive ? listed_place(*alive, id) : std::nullopt;
                    });
  // Moves and renames that a crash cut short are finished before any command can move a file again; what cannot
  // be finished now stays in the journal for the next start.
  const std::filesystem::path journal_path = *data_folder / "move-journal.json";
  fileops::JournalRecovery recovery = fileops::recover_moves(journal_path, *state->metadata_store.store,
                                                             *state->collections_store, project_rules_hooks(*state));
  state->move_journal_set_aside = recovery.set_aside;
  state->move_journal_unfinished = !recovery.left.empty();
  state->move_journal_problem = recovery.problem;
  fileops::install_move_journal(std::make_shared<fileops::MoveJournal>(journal_path, std::move(recovery.left)));
  state->analytics = analytics::open_analytics_state(
      {.app_version = GLIMBRA_VERSION,
       .os = "linux",
       .service_address = GLIMBRA_ANALYTICS_ENDPOINT,
       .settings_path = *settings_path,
       .queue_path = *data_folder / "analytics-queue.json",
       .settings = settings_at_start.settings ? std::optional(settings_at_start.settings->statistics) : std::nullopt});
  state->hash_cache = std::move(hash_cache);
  state->thumbnail_cache_state = std::make_shared<thumbnails::ThumbnailState>(*thumbnails_folder);
  state->thumbnail_jobs = thumbnails::start_thumbnail_workers();
  thumbnails::push_thumbnail_job(*state->thumbnail_jobs,
                                 [cache = state->thumbnail_cache_state] { thumbnails::index_thumbnail_cache(*cache); });
  state->update = build_update_state(*state, updater_configured);
  // An update cut short by a kill leaves its staging beside the program, and nothing else would remove it.
  if (const auto install = platform::self_install()) platform::remove_stale_update_staging(install->path);
  program.state = state;
  program.commands = program_commands(app, *state);
  start_for_good([&] { start_rules_worker(app, *state); });

  if (updater_configured) start_for_good([&] { start_update_checker(state->update, emitter(app)); });
  const bool existing_install = settings_at_start.settings && (settings_at_start.settings->glimbra_folder ||
                                                               settings_at_start.settings->product_onboarding_seen);
  start_for_good([&] { start_statistics(app, *state, existing_install); });
  if (Window* main = app.window("main")) apply_saved_theme_and_show(*main);
  start_for_good([&] {
    state->stores_poller = std::make_unique<StoresRecoveredPoller>(
        guarded_stores(*state), [&app] { app.emit("stores-recovered", nullptr); },
        [state = state.get()] { request_rules_run(*state); });
  });
  return std::nullopt;
}

bool invoke_command(const Program& program, AppHandle& app, CommandRequest request) {
  return dispatch_from(program.commands, app.runtime(), std::move(request));
}

void thumb_protocol_handler(const Program& program, const SchemeRequest& request, const SchemeResponder& respond) {
  AppState& state = *program.state;
  thumbnails::thumb_protocol_handler(
      request, respond, [&state](const std::string& id) { return find_thumbnail_target(state, id); },
      state.thumbnail_cache_state, *state.thumbnail_jobs);
}

void on_window_event(const Program& program, AppHandle& app, const std::string& /*label*/, const WindowEvent& event) {
  if (event.kind != WindowEvent::Kind::focus_changed || !event.focused) return;
  AppState& state = *program.state;
  note_window_focus(app, state);
  if (auto library = managed_library(state)) library::rescan_if_stale(library->library(), kGlimbraStaleSeconds);
  if (auto library = screenshots_library(state)) library::rescan_if_stale(library->library(), kScreenshotsStaleSeconds);
}

void on_run_event(const Program& program, RunEvent event) {
  if (event != RunEvent::exit) return;
  save_before_exit(*program.state);
}

}  // namespace glimbra
