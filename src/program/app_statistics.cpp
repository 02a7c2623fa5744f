/*
 * Connects the library hooks to the usage statistics state and runs statistics work off the
 * calling thread. start_statistics fills the hooks and creates the sender, whose snapshot gatherer
 * captures the state by reference. note_window_focus uses a shared flag so that only one activity
 * pass runs at a time. gather_state_snapshot assembles counts from settings.json, both libraries
 * and the stores.
 */
#include "program/app_statistics.h"

#include <algorithm>

#include "analytics/activity.h"
#include "analytics/milestones.h"
#include "analytics/recorder.h"
#include "analytics/sender.h"
#include "settings/settings_file.h"

namespace glimbra {

namespace {

// Looks at the statistics copy of the settings, so a scan never reads settings.json for it.
bool milestone_in_copy(analytics::AnalyticsState& statistics, Milestone milestone) {
  // The copy's mutex is held for the whole search of the reached list.
  std::lock_guard lock(statistics.mutex);
  const auto& reached = statistics.settings.analytics_milestones;
  return std::find(reached.begin(), reached.end(), milestone) != reached.end();
}

}  // namespace

void connect_statistics_hooks(AppState& state) {
  std::shared_ptr<analytics::AnalyticsState> statistics = state.analytics;
  LibraryHooks& hooks = state.library_hooks;
  hooks.statistics_available = statistics->available;
  hooks.record_statistics = analytics::statistics_recorder(statistics);
  // Each hook captures the shared statistics pointer, so the statistics state lives as long as the
  // hook does.
  hooks.milestone_recorded = [statistics](Milestone milestone) { return milestone_in_copy(*statistics, milestone); };
  hooks.record_milestone = [statistics](Milestone milestone) { analytics::record_milestone(*statistics, milestone); };
}

void start_statistics(AppHandle& app, AppState& state, bool existing_install) {
  connect_statistics_hooks(state);
  std::shared_ptr<analytics::AnalyticsState> statistics = state.analytics;
  // A build without a statistics service keeps no statistics bookkeeping in the user's settings either.
  if (statistics->available) {
    app.runtime().spawn_blocking(
        [statistics, existing_install] { analytics::analytics_app_start(*statistics, existing_install); });
  }
  // The sender is created even without a statistics service. Its gatherer refers to `state` by
  // reference.
  state.statistics_sender = std::make_unique<analytics::StatisticsSender>(
      statistics, analytics::SenderServices{.gather_snapshot = [&state] { return gather_state_snapshot(state); }});
}

void note_window_focus(AppHandle& app, AppState& state) {
  std::shared_ptr<analytics::AnalyticsState> statistics = state.analytics;
  if (!statistics || !statistics->available) return;
  // exchange returns the previous value. If a pass was already running, this focus does nothing;
  // otherwise the flag is set and a pass starts.
  if (state.activity_pass_running->exchange(true)) return;
  app.runtime().spawn_blocking([statistics, running = state.activity_pass_running] {
    analytics::analytics_note_activity(*statistics);
    // Cleared only after the pass ends, so the next focus can start another. The task holds its
    // own copy of the flag's pointer.
    running->store(false);
  });
}

std::optional<analytics::SnapshotFacts> gather_state_snapshot(AppState& state) {
  const auto path = settings_file_path();
  // A missing settings path or unreadable settings give no snapshot.
  if (!path) return std::nullopt;
  const SettingsRead read = load_settings(*path);
  if (!read.settings) return std::nullopt;
  const auto glimbra = managed_library(state);
  // Without an open Glimbra library or an index snapshot of it, there are no facts at all.
  const library::SnapshotPtr snapshot = glimbra ? library::current_index_snapshot(glimbra->library()) : nullptr;
  if (!snapshot) return std::nullopt;

  analytics::SnapshotFacts facts;
  facts.captures = snapshot->captures.size();
  facts.projects = snapshot->projects.size();
  if (const auto screenshots = screenshots_library(state)) {
    if (const library::SnapshotPtr shots = library::current_index_snapshot(screenshots->library())) {
      // Screenshots captures add to the Glimbra count: 120 captures plus 30 give 150. A missing
      // Screenshots library or snapshot adds nothing.
      facts.captures += shots->captures.size();
    }
  }
  facts.collections = collections_snapshot(*state.collections_store).size();
  facts.rules = rules::rules_snapshot(*state.rules_store).size();
  // Dark when the settings hold no appearance.
  facts.appearance = read.settings->appearance.value_or(Appearance::Dark);
  // Connected only when a folder is set and it is not marked disconnected.
  facts.screenshots_source = read.settings->screenshots_folder && !read.settings->screenshots_disconnected;
  return facts;
}

}  // namespace glimbra
