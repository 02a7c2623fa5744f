/*
 * Builds the table of commands the page can call. Each entry gives a name, its arguments with
 * their kinds, whether it runs as a task or on the blocking pool, and a lambda. The lambda reads
 * the arguments by name from ArgValues and calls the command's own function. The lambdas hold the
 * app handle and the state by reference, so the table must not outlive either. The helpers above
 * the table build, afresh at each call, the hook sets and contexts the commands take: settings,
 * launch, file operations, duplicates and rules readiness.
 */
#include "program/program_commands.h"

#include <filesystem>
#include <thread>

#include "analytics/milestones.h"
#include "analytics/prefs.h"
#include "analytics/recorder.h"
#include "collections/collection_commands.h"
#include "collections/memberships.h"
#include "duplicates/copy_confirmation.h"
#include "duplicates/duplicates_commands.h"
#include "feature_events/feature_events.h"
#include "fileops/capture_commands.h"
#include "fileops/drag_out.h"
#include "fileops/open_commands.h"
#include "fileops/project_commands.h"
#include "fileops/project_deletion.h"
#include "metadata/capture_metadata.h"
#include "metadata/metadata_commands.h"
#include "metadata/record_places.h"
#include "platform/opener.h"
#include "program/app_rules.h"
#include "program/app_state.h"
#include "program/library_commands.h"
#include "program/screenshots_commands.h"
#include "program/state_stores.h"
#include "program/statistics_commands.h"
#include "rules/readiness.h"
#include "rules/rule.h"
#include "rules/rules_commands.h"
#include "settings/folder_prober.h"
#include "settings/launch_commands.h"
#include "settings/settings_commands.h"
#include "stores/store_recovery.h"
#include "thumbnails/cache_files.h"

namespace glimbra {

namespace {

using enum ArgKind;

// Stores and records a milestone the user reached; nothing without a statistics state.
std::function<void(Milestone)> milestone_recorder(AppState& state) {
  auto statistics = state.analytics;
  // Without a statistics state the hook is an empty function. Otherwise the lambda keeps its own
  // copy of state.analytics, not a reference to the state.
  if (!statistics) return {};
  return [statistics](Milestone milestone) { analytics::record_milestone(*statistics, milestone); };
}

// Hooks for the commands that only look at folders: the library-aware prober, with no milestone
// recorder and no appearance hook.
SettingsCommandHooks settings_hooks() { return SettingsCommandHooks{probe_with_library, {}, {}}; }

// A fresh recorder over state.analytics, for the commands that send statistics events.
StatisticsRecorder statistics(AppState& state) { return analytics::statistics_recorder(state.analytics); }

// The appearance command: setting_changed once a new appearance was saved.
SettingsCommandHooks appearance_hooks(AppState& state) {
  // The recorder is made when the hooks are, and copied into the hook, which sends the
  // appearance's name as the value.
  return SettingsCommandHooks{
      probe_with_library, {}, [record = statistics(state)](Appearance appearance) {
        record_statistics(record, statistics_event("setting_changed",
                                                   {{"key", "appearance"}, {"value", appearance_name(appearance)}}));
      }};
}

SettingsCommandHooks settings_hooks(AppState& state) {
  // Like the plain settings hooks plus a milestone recorder; choose_glimbra_folder uses these.
  return SettingsCommandHooks{probe_with_library, milestone_recorder(state), {}};
}

// The Glimbra folder as the start finds it: a folder still there but no longer on the mount the program knew it on is
// the empty folder of an unmounted volume, missing like the volume. What it found is kept, for a mount that brings
// the folder back to be announced.
FolderProber glimbra_folder_prober(AppState& state) {
  // Each probe overwrites glimbra_folder_unusable_at_launch. A Glimbra folder whose volume has
  // gone probes as not Available and sets the flag. While the flag stays set, a change of the
  // mounts that finds the saved folder usable again tells the page with kLibraryAvailableEvent.
  return [&state](const std::filesystem::path& folder) {
    const ProbedFolder probed =
        probed_folder_of(state.root_volumes->status_of(folder.string(), platform::probe_folder));
    // Any result other than Available sets the flag.
    state.glimbra_folder_unusable_at_launch.store(probed != ProbedFolder::Available);
    return probed;
  };
}

LaunchHooks launch_hooks(AppState& state) {
  // The pause sleeps the calling thread. launch_state and complete_product_onboarding run on the
  // blocking pool, so the sleep holds no task worker.
  return LaunchHooks{glimbra_folder_prober(state),
                     [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); },
                     milestone_recorder(state)};
}

// Both dereference the stores without a check, so the stores must be in place before any command
// runs.
MetadataStore& metadata(AppState& state) { return *state.metadata_store.store; }
CollectionsStore& collections(AppState& state) { return *state.collections_store; }

duplicates::DuplicatesServices duplicates_services(AppHandle& app, AppState& state) {
  // Events go out through the app handle, statistics use the library hooks' recorder, and the last
  // hook is left empty.
  return duplicates::DuplicatesServices{
      state.hash_cache,
      state.duplicates,
      [&app](const std::string& name, const Json& payload) { app.emit(name, payload); },
      state.library_hooks.record_statistics,
      {}};
}

// The Glimbra folder's library, then the Screenshots one when that source is connected; null first when none is open.
duplicates::LibraryList libraries_to_compare(AppState& state) {
  // The Glimbra library always takes the first place, as a null when none is open, so a connected
  // Screenshots library is always second. With nothing open at all, the list is a single null.
  duplicates::LibraryList libraries;
  auto glimbra = managed_library(state);
  libraries.push_back(glimbra ? glimbra->shared_library() : nullptr);
  if (auto screenshots = screenshots_library(state)) libraries.push_back(screenshots->shared_library());
  return libraries;
}

fileops::FileOpsContext file_ops(AppState& state) {
  // Built per call. The two library getters are lambdas, so each lookup finds the libraries that
  // are open when the command asks, not those open when the context was made.
  return fileops::FileOpsContext{
      metadata(state),
      collections(state),
      {[&state] { return managed_library(state); }, [&state] { return screenshots_library(state); }},
      state.file_work_count,
      analytics::statistics_recorder(state.analytics),
      project_rules_hooks(state),
      {platform::open_path, platform::open_url, platform::reveal_item},
      {[&state](const std::string& keep, const std::filesystem::path& keep_path, const std::string& extra,
                const std::filesystem::path& extra_path) {
        // Whether the two files are still copies is asked of the duplicates state, with the last
        // argument left empty.
        return duplicates::still_copies(*state.duplicates, keep, keep_path, extra, extra_path, {});
      }},
  };
}

CommandResult rules_readiness_command(AppState& state, const rules::Rule& rule, rules::ReadinessMode mode) {
  // Readiness weighs the rule against both sources' readiness parts and the metadata store.
  return CommandResult::success(rules::rules_readiness(rule, mode, glimbra_readiness_part(state),
                                                       screenshots_readiness_part(state), *state.metadata_store.store));
}

MembershipChange membership_change(ArgValues& args) {
  // The fields come in the order MembershipChange takes them: the collection id, the captures,
  // then the optional via.
  return {args.text("id"), args.texts("captureIds"), args.optional_text("via")};
}

// The page's drags come from the main window, the only one the program has.
fileops::DragOutcome drag_from_main_window(AppHandle& app, const std::vector<std::filesystem::path>& files) {
  const DragOutResult result = app.drag_files_out("main", files);
  // A drag error fails with its text; otherwise the outcome says whether the button was released
  // or the drag finished.
  if (result.error) return {fileops::DragOutcome::Kind::failed, *result.error};
  return {result.button_released ? fileops::DragOutcome::Kind::button_released : fileops::DragOutcome::Kind::finished,
          {}};
}

CommandTable build_program_commands(AppHandle& app, AppState& state) {
  // Each call of this lambda builds a fresh Screenshots context. The lambda is copied into every
  // Screenshots entry, and its captured references go with it.
  const auto screenshots = [&app, &state] { return ScreenshotsCommandContext{app, state, {}}; };
  // In the entries that pass managed_library(state).get(), the returned handle lives until the end
  // of the full expression, so the library stays alive for the whole command.
  return {
      // Settings and stores.
      {"stores_status", {}, Runs::task, [&state](ArgValues&) { return CommandResult::success(stores_status(state)); }},
      {"set_appearance",
       {{"appearance", text}},
       Runs::task,
       [&state](ArgValues& args) -> std::optional<CommandResult> {
         const std::string& name = args.text("appearance");
         auto appearance = appearance_from_name(name);
         // An unknown name fails, before anything is saved, with a message that lists the three
         // accepted names.
         if (!appearance) {
           return CommandResult::failure("invalid args `appearance` for command `set_appearance`: unknown variant `" +
                                         name + "`, expected one of `dark`, `light`, `system`");
         }
         return set_appearance(appearance_hooks(state), *appearance);
       }},
      {"choose_glimbra_folder",
       {{"path", text}, {"fromSetup", optional_boolean}, {"screenshots", optional_text}},
       Runs::pool,
       [&state](ArgValues& args) {
         // fromSetup is false when left out; screenshots is passed on as given, present or not.
         return choose_glimbra_folder(settings_hooks(state), args.text("path"),
                                      args.optional_boolean("fromSetup").value_or(false),
                                      args.optional_text("screenshots"));
       }},
      {"folder_status",
       {{"path", text}},
       Runs::pool,
       [](ArgValues& args) { return folder_status(settings_hooks(), args.text("path")); }},
      {"friendly_path", {{"path", text}}, Runs::task, [](ArgValues& args) { return friendly_path(args.text("path")); }},
      {"downloads_folder", {}, Runs::pool, [](ArgValues&) { return downloads_folder(); }},
      {"user_folder_names", {}, Runs::pool, [](ArgValues&) { return user_folder_names(); }},
      {"detect_glimbra_folder", {}, Runs::pool, [](ArgValues&) { return detect_glimbra_folder(settings_hooks()); }},

      // The Glimbra folder's library.
      {"library_open", {}, Runs::pool, [&app, &state](ArgValues&) { return library_open(app, state); }},
      {"library_snapshot",
       {},
       Runs::pool,
       [&state](ArgValues&) { return library_snapshot(managed_library(state).get()); }},
      {"library_rescan", {}, Runs::task, [&state](ArgValues&) { return library_rescan(state); }},
      {"library_close", {}, Runs::task, [&state](ArgValues&) { return library_close(state); }},
      {"library_status",
       {},
       Runs::pool,
       [&state](ArgValues&) { return library_status(managed_library(state).get(), *state.thumbnail_cache_state); }},

      // The Screenshots source. Every command that may probe a folder or look up the Pictures folder runs on
      // the blocking pool, so a hung mount holds no worker.
      {"screenshots_state", {}, Runs::pool, [screenshots](ArgValues&) { return screenshots_state(screenshots()); }},
      {"screenshots_open", {}, Runs::pool, [screenshots](ArgValues&) { return screenshots_open(screenshots()); }},
      {"screenshots_check",
       {{"path", text}, {"pendingGlimbra", optional_text}},
       Runs::pool,
       [screenshots](ArgValues& args) {
         // pendingGlimbra is passed on as given, present or not, as in screenshots_connect.
         return screenshots_check(screenshots(), args.text("path"), args.optional_text("pendingGlimbra"));
       }},
      {"screenshots_connect",
       {{"path", text}, {"pendingGlimbra", optional_text}},
       Runs::pool,
       [screenshots](ArgValues& args) {
         return screenshots_connect(screenshots(), args.text("path"), args.optional_text("pendingGlimbra"));
       }},
      {"screenshots_retry", {}, Runs::pool, [screenshots](ArgValues&) { return screenshots_retry(screenshots()); }},
      {"screenshots_disconnect",
       {},
       Runs::pool,
       [screenshots](ArgValues&) { return screenshots_disconnect(screenshots()); }},
      {"screenshots_sync", {}, Runs::pool, [screenshots](ArgValues&) { return screenshots_sync(screenshots()); }},
      {"screenshots_refresh", {}, Runs::task, [screenshots](ArgValues&) { return screenshots_refresh(screenshots()); }},
      {"screenshots_reveal", {}, Runs::task, [screenshots](ArgValues&) { return screenshots_reveal(screenshots()); }},
      {"setup_screenshots", {}, Runs::pool, [screenshots](ArgValues&) { return setup_screenshots(screenshots()); }},

      // Launch state, onboarding and updates.
      {"launch_state", {}, Runs::pool, [&state](ArgValues&) { return launch_state(launch_hooks(state)); }},
      {"complete_product_onboarding",
       {},
       Runs::pool,
       [&state](ArgValues&) { return complete_product_onboarding(launch_hooks(state)); }},
      {"reset_onboarding", {}, Runs::pool, [](ArgValues&) { return reset_onboarding(); }},
      {"update_check", {}, Runs::task, [&state](ArgValues&) { return update_check(*state.update); }},
      {"update_status", {}, Runs::task, [&state](ArgValues&) { return update_status(*state.update); }},
      {"update_install", {}, Runs::task, [&state](ArgValues&) { return update_install(*state.update); }},

      // Capture metadata and collections. A collection edit waits on its store's write, so it runs on the
      // blocking pool: a burst of edits never holds the workers that answer the other commands.
      {"metadata_all", {}, Runs::task, [&state](ArgValues&) { return metadata_all(metadata(state)); }},
      {"metadata_set",
       {{"id", text}, record_arg<CaptureMetadata, parse_capture_metadata>("metadata"), {"via", optional_text}},
       Runs::task,
       [&state](ArgValues& args) {
         // The parsed metadata record is moved out of the arguments into the store's call.
         return metadata_set(metadata(state), statistics(state), args.text("id"),
                             std::move(args.record<CaptureMetadata>("metadata")), args.optional_text("via"));
       }},
      {"metadata_set_many",
       {record_arg<MetadataEntries, read_metadata_entries>("entries"), {"via", optional_text}},
       Runs::task,
       [&state](ArgValues& args) {
         return metadata_set_many(metadata(state), statistics(state),
                                  std::move(args.record<MetadataEntries>("entries")), args.optional_text("via"));
       }},
      {"collections_all", {}, Runs::task, [&state](ArgValues&) { return collections_all(collections(state)); }},
      {"collection_create",
       {{"name", text}, {"icon", text}, {"color", text}, {"withCaptures", optional_boolean}},
       Runs::pool,
       [&state](ArgValues& args) {
         // withCaptures is false when left out. Name, icon and color go as one details record.
         return collection_create(collections(state), statistics(state),
                                  {args.text("name"), args.text("icon"), args.text("color")},
                                  args.optional_boolean("withCaptures").value_or(false));
       }},
      {"collection_update",
       {{"id", text}, {"name", text}, {"icon", text}, {"color", text}},
       Runs::pool,
       [&state](ArgValues& args) {
         // The same three details as in creation, given in full for the collection named by id.
         return collection_update(collections(state), statistics(state), args.text("id"),
                                  {args.text("name"), args.text("icon"), args.text("color")});
       }},
      {"collection_delete",
       {{"id", text}},
       Runs::pool,
       [&state](ArgValues& args) { return collection_delete(collections(state), statistics(state), args.text("id")); }},
      {"collection_add",
       {{"id", text}, {"captureIds", texts}, {"via", optional_text}},
       Runs::pool,
       [&state](ArgValues& args) {
         // The captures are placed in the metadata store only after the membership was saved, and
         // only when the add succeeded. Either way the reply is the add's own.
         const MembershipChange change = membership_change(args);
         CommandResult added = collection_add(collections(state), statistics(state), change);
         if (added.ok) place_captures(metadata(state), change.capture_ids);
         return added;
       }},
      {"collection_remove",
       {{"id", text}, {"captureIds", texts}, {"via", optional_text}},
       Runs::pool,
       [&state](ArgValues& args) {
         // Unlike an add, a removal places no captures.
         return collection_remove(collections(state), statistics(state), membership_change(args));
       }},

      // Capture files and projects. Every one of them waits on files (or on the file manager), so all run on
      // the blocking pool.
      {"capture_move",
       {{"id", text}, {"project", optional_text}, {"via", optional_text}},
       Runs::pool,
       [&state](ArgValues& args) {
         // project may be left out, and is then passed on as an empty optional.
         return fileops::capture_move(file_ops(state), args.text("id"), args.optional_text("project"),
                                      args.optional_text("via"));
       }},
      {"captures_move",
       {{"ids", texts}, {"project", optional_text}, {"via", optional_text}},
       Runs::pool,
       [&state](ArgValues& args) {
         // The plural move takes a list of ids, with the same optional project and via as the
         // single move.
         return fileops::captures_move(file_ops(state), args.texts("ids"), args.optional_text("project"),
                                       args.optional_text("via"));
       }},
      {"capture_rename",
       {{"id", text}, {"name", text}, {"via", optional_text}},
       Runs::pool,
       [&state](ArgValues& args) {
         return fileops::capture_rename(file_ops(state), args.text("id"), args.text("name"), args.optional_text("via"));
       }},
      {"captures_recycle",
       {{"ids", texts}, {"keep", optional_text}, {"via", optional_text}},
       Runs::pool,
       [&state](ArgValues& args) {
         return fileops::captures_recycle(file_ops(state), args.texts("ids"), args.optional_text("keep"),
                                          args.optional_text("via"));
       }},
      {"capture_open",
       {{"id", text}},
       Runs::pool,
       [&state](ArgValues& args) { return fileops::capture_open(file_ops(state), args.text("id")); }},
      {"capture_reveal",
       {{"id", text}},
       Runs::pool,
       [&state](ArgValues& args) { return fileops::capture_reveal(file_ops(state), args.text("id")); }},
      {"open_source_url",
       {{"url", text}},
       Runs::pool,
       [&state](ArgValues& args) { return fileops::open_source_url(file_ops(state), args.text("url")); }},
      {"captures_drag_out",
       {{"ids", texts}},
       Runs::pool,
       [&app, &state](ArgValues& args) {
         // Only the libraries part of the file context is used. The drag itself goes through the
         // main window.
         return fileops::captures_drag_out(file_ops(state).libraries, args.texts("ids"),
                                           [&app](const auto& files) { return drag_from_main_window(app, files); });
       }},
      {"project_create",
       {{"name", text}, {"icon", text}, {"color", text}, {"moveCapture", optional_text}},
       Runs::pool,
       [&state](ArgValues& args) {
         // moveCapture may be left out; when present it is passed on with the new project's
         // details.
         return fileops::project_create(file_ops(state), args.text("name"), args.text("icon"), args.text("color"),
                                        args.optional_text("moveCapture"));
       }},
      {"project_update",
       {{"id", text}, {"name", text}, {"icon", text}, {"color", text}},
       Runs::pool,
       [&state](ArgValues& args) {
         return fileops::project_update(file_ops(state), args.text("id"), args.text("name"), args.text("icon"),
                                        args.text("color"));
       }},
      {"project_appearances",
       {},
       Runs::task,
       [&state](ArgValues&) { return fileops::project_appearances(metadata(state)); }},
      {"project_delete",
       {{"id", text}, {"keepCaptures", boolean}},
       Runs::pool,
       [&state](ArgValues& args) {
         // keepCaptures is required here, unlike the optional flags elsewhere.
         return fileops::project_delete(file_ops(state), args.text("id"), args.boolean("keepCaptures"));
       }},
      {"project_unmanaged",
       {{"id", text}},
       Runs::pool,
       [&state](ArgValues& args) { return fileops::project_unmanaged(file_ops(state), args.text("id")); }},
      {"project_reveal",
       {{"id", text}},
       Runs::pool,
       [&state](ArgValues& args) { return fileops::project_reveal(file_ops(state), args.text("id")); }},

      // Rules.
      {"rules_all", {}, Runs::task, [&state](ArgValues&) { return rules::rules_all(*state.rules_store); }},
      {"rules_failures", {}, Runs::task, [&state](ArgValues&) { return rules::rules_failures(state.rule_failures); }},
      // Saving a rule runs the rules and waits for them, so it goes to the blocking pool.
      {"rules_commit",
       {record_arg<rules::Rule, rules::rule_from_json>("rule"), {"clearHistory", boolean}},
       Runs::pool,
       [&app, &state](ArgValues& args) {
         // The rule parsed from its argument is moved into the commit; clearHistory is required.
         return rules::rules_commit(rules_command_context(app, state), std::move(args.record<rules::Rule>("rule")),
                                    args.boolean("clearHistory"));
       }},
      {"rules_disable",
       {{"id", text}},
       Runs::pool,
       [&app, &state](ArgValues& args) {
         // Disabling and deleting a rule each take a rules context built afresh for this call.
         return rules::rules_disable(rules_command_context(app, state), args.text("id"));
       }},
      {"rules_delete",
       {{"id", text}},
       Runs::pool,
       [&app, &state](ArgValues& args) {
         return rules::rules_delete(rules_command_context(app, state), args.text("id"));
       }},
      {"rules_readiness",
       {record_arg<rules::Rule, rules::rule_from_json>("rule"),
        record_arg<rules::ReadinessMode, rules::readiness_mode_from_json>("mode")},
       Runs::task,
       [&state](ArgValues& args) {
         // The rule and the mode are passed by reference, not moved.
         return rules_readiness_command(state, args.record<rules::Rule>("rule"),
                                        args.record<rules::ReadinessMode>("mode"));
       }},

      // Duplicates.
      {"duplicates_check",
       {{"force", boolean}},
       Runs::task,
       [&app, &state](ArgValues& args) {
         // The libraries are listed at the moment of the check, so a library opened or closed
         // since the last check is seen.
         return duplicates::duplicates_check(duplicates_services(app, state), libraries_to_compare(state),
                                             args.boolean("force"));
       }},
      {"duplicates_state",
       {},
       Runs::task,
       [&state](ArgValues&) { return duplicates::duplicates_state(*state.duplicates); }},

      // Thumbnails.
      {"thumbnails_clear",
       {},
       Runs::pool,
       [&state](ArgValues&) {
         // The reply is the number that clear_thumbnail_cache returns. The setting_changed event
         // is recorded whatever that number is, zero included.
         const std::uint64_t size = thumbnails::clear_thumbnail_cache(*state.thumbnail_cache_state);
         record_statistics(statistics(state),
                           statistics_event("setting_changed", {{"key", "thumbnail_cache"}, {"value", "cleared"}}));
         return CommandResult::success(size);
       }},

      // Usage statistics.
      {"analytics_track",
       {record_arg<TrackedEvent, read_tracked_event>("event"), {"count", optional_number}},
       Runs::task,
       [&state](ArgValues& args) {
         // count is passed on as an optional, so it may be absent.
         return analytics_track(*state.analytics, args.record<TrackedEvent>("event"), args.optional_number("count"));
       }},
      {"analytics_prefs_get", {}, Runs::task, [&state](ArgValues&) { return analytics_prefs_get(*state.analytics); }},
      {"analytics_prefs_set",
       {{"aggregate", optional_boolean}, {"usage", optional_boolean}},
       Runs::pool,
       [&state](ArgValues& args) {
         // Each preference may be left out on its own, and each is passed on as an optional.
         return analytics_prefs_set(*state.analytics, args.optional_boolean("aggregate"),
                                    args.optional_boolean("usage"));
       }},
      {"analytics_notice_seen",
       {},
       Runs::pool,
       [&state](ArgValues&) { return glimbra::analytics_notice_seen(*state.analytics); }},
      {"analytics_context",
       {record_arg<analytics::Context, analytics::read_context>("context")},
       Runs::task,
       [&state](ArgValues& args) {
         // The parsed context is moved into the call.
         return analytics_context(*state.analytics, std::move(args.record<analytics::Context>("context")));
       }},
      {"analytics_open_privacy", {}, Runs::pool, [](ArgValues&) { return analytics_open_privacy(platform::open_url); }},
  };
}

}  // namespace

// Each call builds a new table, which holds references to the app and state given.
CommandTable program_commands(AppHandle& app, AppState& state) { return build_program_commands(app, state); }

}  // namespace glimbra
