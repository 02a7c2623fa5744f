#include "program/program_commands.h"

#include <thread>

#include "analytics/feature_events.h"
#include "analytics/milestones.h"
#include "analytics/recorder.h"
#include "collections/collection_commands.h"
#include "collections/memberships.h"
#include "duplicates/duplicates_commands.h"
#include "fileops/capture_commands.h"
#include "fileops/drag_out.h"
#include "fileops/open_commands.h"
#include "fileops/project_commands.h"
#include "fileops/project_deletion.h"
#include "ipc/args.h"
#include "ipc/dispatch.h"
#include "metadata/metadata_commands.h"
#include "platform/opener.h"
#include "program/app_rules.h"
#include "program/app_state.h"
#include "program/library_commands.h"
#include "program/screenshots_commands.h"
#include "program/statistics_commands.h"
#include "settings/folder_prober.h"
#include "settings/launch_commands.h"
#include "settings/settings_commands.h"
#include "stores/store_recovery.h"
#include "thumbnails/cache_files.h"

namespace glimbra {

namespace {

using enum ArgKind;

// Stores and records a milestone the user reached; nothing without a statistics state.
std::function<void(Milestone)> milestone_recorder(AppHandle& app) {
  auto statistics = app_state(app).analytics;
  if (!statistics) return {};
  return [statistics](Milestone milestone) { analytics::record_milestone(*statistics, milestone); };
}

SettingsCommandHooks settings_hooks() { return SettingsCommandHooks{probe_with_library, {}, {}}; }

StatisticsRecorder statistics(AppHandle& app) { return analytics::statistics_recorder(app_state(app).analytics); }

// The appearance command: setting_changed once a new appearance was saved.
SettingsCommandHooks appearance_hooks(AppHandle& app) {
  return SettingsCommandHooks{probe_with_library, {}, [record = statistics(app)](Appearance appearance) {
                                record_statistics(record, statistics_event("setting_changed",
                                                                           {{"key", "appearance"},
                                                                            {"value", appearance_name(appearance)}}));
                              }};
}

SettingsCommandHooks settings_hooks(AppHandle& app) {
  return SettingsCommandHooks{probe_with_library, milestone_recorder(app), {}};
}

LaunchHooks launch_hooks(AppHandle& app) {
  return LaunchHooks{probe_with_library, [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); },
                     milestone_recorder(app)};
}

// The arguments of a body without a record, read again after the dispatch has checked them.
std::string checked_text(const Json& args, std::string_view key) { return args.at(key).get<std::string>(); }

std::optional<std::string> checked_optional_text(const Json& args, std::string_view key) {
  auto found = args.find(key);
  if (found == args.end() || found->is_null()) return std::nullopt;
  return found->get<std::string>();
}

std::vector<std::string> checked_texts(const Json& args, std::string_view key) {
  return args.at(key).get<std::vector<std::string>>();
}

bool checked_boolean(const Json& args, std::string_view key) { return args.at(key).get<bool>(); }

std::optional<bool> checked_optional_boolean(const Json& args, std::string_view key) {
  auto found = args.find(key);
  if (found == args.end() || found->is_null()) return std::nullopt;
  return found->get<bool>();
}

MetadataStore& metadata(AppHandle& app) { return *app_state(app).metadata_store.store; }
CollectionsStore& collections(AppHandle& app) { return *app_state(app).collections_store; }
UpdateState& updates(AppHandle& app) { return *app_state(app).update; }

duplicates::DuplicatesServices duplicates_services(AppHandle& app) {
  AppState& state = app_state(app);
  return duplicates::DuplicatesServices{
      state.hash_cache, state.duplicates,
      [&app](const std::string& name, const Json& payload) { app.emit(name, payload); },
      state.library_hooks.record_statistics, {}};
}

// The Glimbra folder's library, then the Screenshots one when that source is connected; null first when none is open.
duplicates::LibraryList libraries_to_compare(AppState& state) {
  duplicates::LibraryList libraries;
  auto glimbra = managed_library(state);
  libraries.push_back(glimbra ? glimbra->shared_library() : nullptr);
  if (auto screenshots = screenshots_library(state)) libraries.push_back(screenshots->shared_library());
  return libraries;
}

ScreenshotsCommandContext screenshots(AppHandle& app) { return ScreenshotsCommandContext{app, app_state(app), {}}; }

fileops::FileOpsContext file_ops(AppHandle& app) {
  AppState& state = app_state(app);
  return fileops::FileOpsContext{
      metadata(app),
      collections(app),
      {[&state] { return managed_library(state); }, [&state] { return screenshots_library(state); }},
      state.file_work_count,
      analytics::statistics_recorder(state.analytics),
      project_rules_hooks(state),
      {platform::open_path, platform::open_url, platform::reveal_item},
  };
}

CommandResult rules_readiness_command(AppState& state, const Json& args) {
  CommandArgs read("rules_readiness", args);
  const rules::Rule rule = read.record<rules::Rule>("rule", rules::rule_from_json);
  const rules::ReadinessMode mode = read.record<rules::ReadinessMode>("mode", rules::readiness_mode_from_json);
  if (!read.ok()) return read.failure();
  return CommandResult::success(rules::rules_readiness(rule, mode, glimbra_readiness_part(state),
                                                       screenshots_readiness_part(state),
                                                       *state.metadata_store.store));
}

// The page's drags come from the main window, the only one the program has.
fileops::DragOutcome drag_from_main_window(AppHandle& app, const std::vector<std::filesystem::path>& files) {
  const DragOutResult result = app.drag_files_out("main", files);
  if (result.error) return {fileops::DragOutcome::Kind::failed, *result.error};
  return {result.button_released ? fileops::DragOutcome::Kind::button_released : fileops::DragOutcome::Kind::finished,
          {}};
}

CommandTable build_program_commands() {
  return {
      // Settings and stores.
      {"stores_status", {}, Runs::task,
       [](AppHandle& app, const Json&) { return stores_status(guarded_stores(app_state(app))); }},
      {"set_appearance", {{"appearance", text}}, Runs::task,
       [](AppHandle& app, const Json& args) -> std::optional<CommandResult> {
         auto appearance = appearance_from_name(checked_text(args, "appearance"));
         if (!appearance) {
           return CommandResult::failure(
               "invalid args `appearance` for command `set_appearance`: unknown variant `" +
               checked_text(args, "appearance") + "`, expected one of `dark`, `light`, `system`");
         }
         return set_appearance(appearance_hooks(app), *appearance);
       }},
      {"choose_glimbra_folder", {{"path", text}, {"fromSetup", optional_boolean}, {"screenshots", optional_text}},
       Runs::pool,
       [](AppHandle& app, const Json& args) {
         return choose_glimbra_folder(settings_hooks(app), checked_text(args, "path"),
                                      checked_optional_boolean(args, "fromSetup").value_or(false),
                                      checked_optional_text(args, "screenshots"));
       }},
      {"folder_status", {{"path", text}}, Runs::pool,
       [](AppHandle&, const Json& args) { return folder_status(settings_hooks(), checked_text(args, "path")); }},
      {"friendly_path", {{"path", text}}, Runs::task,
       [](AppHandle&, const Json& args) { return friendly_path(checked_text(args, "path")); }},
      {"downloads_folder", {}, Runs::pool, [](AppHandle&, const Json&) { return downloads_folder(); }},
      {"detect_glimbra_folder", {}, Runs::pool,
       [](AppHandle&, const Json&) { return detect_glimbra_folder(settings_hooks()); }},

      // The Glimbra folder's library.
      {"library_open", {}, Runs::pool, [](AppHandle& app, const Json&) { return library_open(app, app_state(app)); }},
      {"library_snapshot", {}, Runs::pool,
       [](AppHandle& app, const Json&) { return library_snapshot(app_state(app)); }},
      {"library_rescan", {}, Runs::task, [](AppHandle& app, const Json&) { return library_rescan(app_state(app)); }},
      {"library_close", {}, Runs::task, [](AppHandle& app, const Json&) { return library_close(app_state(app)); }},
      {"library_status", {}, Runs::pool, [](AppHandle& app, const Json&) { return library_status(app_state(app)); }},

      // The Screenshots source. Every command that may probe a folder or look up the Pictures folder runs on
      // the blocking pool, so a hung mount holds no worker.
      {"screenshots_state", {}, Runs::pool,
       [](AppHandle& app, const Json&) { return screenshots_state(screenshots(app)); }},
      {"screenshots_open", {}, Runs::pool,
       [](AppHandle& app, const Json&) { return screenshots_open(screenshots(app)); }},
      {"screenshots_check", {{"path", text}, {"pendingGlimbra", optional_text}}, Runs::pool,
       [](AppHandle& app, const Json& args) {
         return screenshots_check(screenshots(app), checked_text(args, "path"),
                                  checked_optional_text(args, "pendingGlimbra"));
       }},
      {"screenshots_connect", {{"path", text}, {"pendingGlimbra", optional_text}}, Runs::pool,
       [](AppHandle& app, const Json& args) {
         return screenshots_connect(screenshots(app), checked_text(args, "path"),
                                    checked_optional_text(args, "pendingGlimbra"));
       }},
      {"screenshots_retry", {}, Runs::pool,
       [](AppHandle& app, const Json&) { return screenshots_retry(screenshots(app)); }},
      {"screenshots_disconnect", {}, Runs::pool,
       [](AppHandle& app, const Json&) { return screenshots_disconnect(screenshots(app)); }},
      {"screenshots_sync", {}, Runs::pool,
       [](AppHandle& app, const Json&) { return screenshots_sync(screenshots(app)); }},
      {"screenshots_refresh", {}, Runs::task,
       [](AppHandle& app, const Json&) { return screenshots_refresh(screenshots(app)); }},
      {"screenshots_reveal", {}, Runs::task,
       [](AppHandle& app, const Json&) { return screenshots_reveal(screenshots(app)); }},
      {"setup_screenshots", {}, Runs::pool,
       [](AppHandle& app, const Json&) { return setup_screenshots(screenshots(app)); }},

      // Launch state, onboarding and updates.
      {"launch_state", {}, Runs::pool, [](AppHandle& app, const Json&) { return launch_state(launch_hooks(app)); }},
      {"complete_product_onboarding", {}, Runs::pool,
       [](AppHandle& app, const Json&) { return complete_product_onboarding(launch_hooks(app)); }},
      {"reset_onboarding", {}, Runs::pool, [](AppHandle&, const Json&) { return reset_onboarding(); }},
      {"update_check", {}, Runs::task, [](AppHandle& app, const Json&) { return update_check(updates(app)); }},
      {"update_status", {}, Runs::task, [](AppHandle& app, const Json&) { return update_status(updates(app)); }},
      {"update_install", {}, Runs::task, [](AppHandle& app, const Json&) { return update_install(updates(app)); }},

      // Capture metadata and collections.
      {"metadata_all", {}, Runs::task, [](AppHandle& app, const Json&) { return metadata_all(metadata(app)); }},
      {"metadata_set", {{"id", text}, {"metadata", record}, {"via", optional_text}}, Runs::task,
       [](AppHandle& app, const Json& args) { return metadata_set(metadata(app), statistics(app), args); }},
      {"metadata_set_many", {{"entries", record}, {"via", optional_text}}, Runs::task,
       [](AppHandle& app, const Json& args) { return metadata_set_many(metadata(app), statistics(app), args); }},
      {"collections_all", {}, Runs::task,
       [](AppHandle& app, const Json&) { return collections_all(collections(app)); }},
      {"collection_create", {{"name", text}, {"icon", text}, {"color", text}, {"withCaptures", optional_boolean}},
       Runs::task,
       [](AppHandle& app, const Json& args) { return collection_create(collections(app), statistics(app), args); }},
      {"collection_update", {{"id", text}, {"name", text}, {"icon", text}, {"color", text}}, Runs::task,
       [](AppHandle& app, const Json& args) { return collection_update(collections(app), statistics(app), args); }},
      {"collection_delete", {{"id", text}}, Runs::task,
       [](AppHandle& app, const Json& args) { return collection_delete(collections(app), statistics(app), args); }},
      {"collection_add", {{"id", text}, {"captureIds", texts}, {"via", optional_text}}, Runs::task,
       [](AppHandle& app, const Json& args) { return collection_add(collections(app), statistics(app), args); }},
      {"collection_remove", {{"id", text}, {"captureIds", texts}, {"via", optional_text}}, Runs::task,
       [](AppHandle& app, const Json& args) { return collection_remove(collections(app), statistics(app), args); }},

      // Capture files and projects. Every one of them waits on files (or on the file manager), so all run on
      // the blocking pool.
      {"capture_move", {{"id", text}, {"project", optional_text}, {"via", optional_text}}, Runs::pool,
       [](AppHandle& app, const Json& args) {
         return fileops::capture_move(file_ops(app), checked_text(args, "id"), checked_optional_text(args, "project"),
                                      checked_optional_text(args, "via"));
       }},
      {"captures_move", {{"ids", texts}, {"project", optional_text}, {"via", optional_text}}, Runs::pool,
       [](AppHandle& app, const Json& args) {
         return fileops::captures_move(file_ops(app), checked_texts(args, "ids"),
                                       checked_optional_text(args, "project"), checked_optional_text(args, "via"));
       }},
      {"capture_rename", {{"id", text}, {"name", text}, {"via", optional_text}}, Runs::pool,
       [](AppHandle& app, const Json& args) {
         return fileops::capture_rename(file_ops(app), checked_text(args, "id"), checked_text(args, "name"),
                                        checked_optional_text(args, "via"));
       }},
      {"captures_recycle", {{"ids", texts}, {"keep", optional_text}, {"via", optional_text}}, Runs::pool,
       [](AppHandle& app, const Json& args) {
         return fileops::captures_recycle(file_ops(app), checked_texts(args, "ids"),
                                          checked_optional_text(args, "keep"), checked_optional_text(args, "via"));
       }},
      {"capture_open", {{"id", text}}, Runs::pool,
       [](AppHandle& app, const Json& args) { return fileops::capture_open(file_ops(app), checked_text(args, "id")); }},
      {"capture_reveal", {{"id", text}}, Runs::pool,
       [](AppHandle& app, const Json& args) {
         return fileops::capture_reveal(file_ops(app), checked_text(args, "id"));
       }},
      {"open_source_url", {{"url", text}}, Runs::pool,
       [](AppHandle& app, const Json& args) {
         return fileops::open_source_url(file_ops(app), checked_text(args, "url"));
       }},
      {"captures_drag_out", {{"ids", texts}}, Runs::pool,
       [](AppHandle& app, const Json& args) {
         return fileops::captures_drag_out(file_ops(app).libraries, checked_texts(args, "ids"),
                                           [&app](const auto& files) { return drag_from_main_window(app, files); });
       }},
      {"project_create",
       {{"name", text}, {"icon", text}, {"color", text}, {"moveCapture", optional_text}},
       Runs::pool,
       [](AppHandle& app, const Json& args) {
         return fileops::project_create(file_ops(app), checked_text(args, "name"), checked_text(args, "icon"),
                                        checked_text(args, "color"), checked_optional_text(args, "moveCapture"));
       }},
      {"project_update", {{"id", text}, {"name", text}, {"icon", text}, {"color", text}}, Runs::pool,
       [](AppHandle& app, const Json& args) {
         return fileops::project_update(file_ops(app), checked_text(args, "id"), checked_text(args, "name"),
                                        checked_text(args, "icon"), checked_text(args, "color"));
       }},
      {"project_appearances", {}, Runs::task,
       [](AppHandle& app, const Json&) { return fileops::project_appearances(metadata(app)); }},
      {"project_delete", {{"id", text}, {"keepCaptures", boolean}}, Runs::pool,
       [](AppHandle& app, const Json& args) {
         return fileops::project_delete(file_ops(app), checked_text(args, "id"), checked_boolean(args, "keepCaptures"));
       }},
      {"project_unmanaged", {{"id", text}}, Runs::pool,
       [](AppHandle& app, const Json& args) {
         return fileops::project_unmanaged(file_ops(app), checked_text(args, "id"));
       }},
      {"project_reveal", {{"id", text}}, Runs::pool,
       [](AppHandle& app, const Json& args) {
         return fileops::project_reveal(file_ops(app), checked_text(args, "id"));
       }},

      // Rules.
      {"rules_all", {}, Runs::task, [](AppHandle& app, const Json&) { return rules::rules_all(*app_state(app).rules_store); }},
      {"rules_failures", {}, Runs::task,
       [](AppHandle& app, const Json&) { return rules::rules_failures(app_state(app).rule_failures); }},
      // Saving a rule runs the rules and waits for them, so it goes to the blocking pool.
      {"rules_commit", {{"rule", record}, {"clearHistory", boolean}}, Runs::pool,
       [](AppHandle& app, const Json& args) {
         return rules::rules_commit(rules_command_context(app, app_state(app)), args);
       }},
      {"rules_disable", {{"id", text}}, Runs::pool,
       [](AppHandle& app, const Json& args) {
         return rules::rules_disable(rules_command_context(app, app_state(app)), args);
       }},
      {"rules_delete", {{"id", text}}, Runs::pool,
       [](AppHandle& app, const Json& args) {
         return rules::rules_delete(rules_command_context(app, app_state(app)), args);
       }},
      {"rules_readiness", {{"rule", record}, {"mode", record}}, Runs::task,
       [](AppHandle& app, const Json& args) { return rules_readiness_command(app_state(app), args); }},

      // Duplicates.
      {"duplicates_check", {{"force", boolean}}, Runs::task,
       [](AppHandle& app, const Json& args) {
         return duplicates::duplicates_check(duplicates_services(app), libraries_to_compare(app_state(app)),
                                             args.at("force").get<bool>());
       }},
      {"duplicates_state", {}, Runs::task,
       [](AppHandle& app, const Json&) { return duplicates::duplicates_state(*app_state(app).duplicates); }},

      // Thumbnails.
      {"thumbnails_clear", {}, Runs::pool,
       [](AppHandle& app, const Json&) {
         const std::uint64_t size = thumbnails::clear_thumbnail_cache(*app_state(app).thumbnail_cache_state);
         record_statistics(statistics(app),
                           statistics_event("setting_changed", {{"key", "thumbnail_cache"}, {"value", "cleared"}}));
         return CommandResult::success(size);
       }},

      // Usage statistics.
      {"analytics_track", {{"event", record}, {"count", optional_number}}, Runs::task,
       [](AppHandle& app, const Json& args) { return analytics_track(app_state(app), args); }},
      {"analytics_prefs_get", {}, Runs::task,
       [](AppHandle& app, const Json&) { return analytics_prefs_get(app_state(app)); }},
      {"analytics_prefs_set", {{"aggregate", optional_boolean}, {"usage", optional_boolean}}, Runs::pool,
       [](AppHandle& app, const Json& args) {
         return analytics_prefs_set(app_state(app), checked_optional_boolean(args, "aggregate"),
                                    checked_optional_boolean(args, "usage"));
       }},
      {"analytics_notice_seen", {}, Runs::pool,
       [](AppHandle& app, const Json&) { return analytics_notice_seen(app_state(app)); }},
      {"analytics_context", {{"context", record}}, Runs::task,
       [](AppHandle& app, const Json& args) { return analytics_context(app_state(app), args); }},
      {"analytics_open_privacy", {}, Runs::pool,
       [](AppHandle&, const Json&) { return analytics_open_privacy(platform::open_url); }},
  };
}

}  // namespace

const CommandTable& program_commands() {
  static const CommandTable table = build_program_commands();
  return table;
}

bool dispatch_command(AppHandle& app, CommandRequest request) {
  return dispatch_from(program_commands(), app, std::move(request));
}

}  // namespace glimbra
