/*
 * Builds the contexts the rules code runs in from the application state and the app handle. Every
 * context, hook and worker made here captures both by reference, so they must outlive it. The run
 * context feeds the "rules" worker's body, and the command context builds a fresh run context each
 * time it applies rules. The readiness parts report each source's captures. start_rules_worker
 * installs the worker and points the library hooks' start_rules_run at request_rules_run.
 */
#include "program/app_rules.h"

#include "program/app_state.h"
#include "program/state_stores.h"
#include "rules/project_follow.h"

namespace glimbra {

namespace {

EventEmitter emitter(AppHandle& app) {
  // Captures `app` by reference, so every emit goes through the caller's handle, which must
  // outlive the returned function.
  return [&app](const std::string& name, const Json& payload) { app.emit(name, payload); };
}

}  // namespace

rules::RulesRunContext rules_run_context(AppHandle& app, AppState& state) {
  // Built anew on each call. The library getters are lambdas, so each use reads the current slot
  // rather than a library fixed when the context was made.
  return rules::RulesRunContext{
      *state.metadata_store.store,
      *state.collections_store,
      *state.rules_store,
      state.rule_failures,
      state.held_back_moves,
      {[&state] { return managed_library(state); }, [&state] { return screenshots_library(state); }},
      state.rules_run_lock,
      state.file_work_count,
      [&state] { return store_problems(guarded_stores(state)); },
      emitter(app),
      state.library_hooks.record_statistics,
      platform::source_removal_error,
      [&state](std::chrono::milliseconds wait) {
        // A delayed request made before the worker exists is dropped.
        if (state.rules_worker) state.rules_worker->request_after(wait);
      },
  };
}

rules::RulesCommandContext rules_command_context(AppHandle& app, AppState& state) {
  return rules::RulesCommandContext{
      *state.rules_store,
      *state.metadata_store.store,
      state.rule_failures,
      [&state] { return managed_library(state); },
      emitter(app),
      state.library_hooks.record_statistics,
      [&app, &state] { return rules::apply_rules(rules_run_context(app, state)); },
  };
}

fileops::RulesHooks project_rules_hooks(AppState& state) {
  return fileops::RulesHooks{
      [&state] { return rules::lock_rules_store(*state.rules_store); },
      [&state](const fileops::ProjectRename& rename) {
        // Hands the renamed project's old and new id and name to the rules store so that rules
        // naming it follow the change.
        return rules::rules_follow_project_change(*state.rules_store, rename.old_id, rename.old_name, rename.new_id,
                                                  rename.new_name);
      },
  };
}

rules::ReadinessPart glimbra_readiness_part(AppState& state) {
  const auto library = managed_library(state);
  // With no Glimbra library open, the part is unavailable and carries no captures.
  if (!library) return {rules::ReadinessPart::Kind::unavailable, nullptr};
  return rules::readiness_captures(*library);
}

rules::ReadinessPart screenshots_readiness_part(AppState& state) {
  // The mutex covers both reading the source's state and reading the connected handle's captures.
  std::lock_guard lock(state.screenshots_source.mutex);
  if (const auto* connected = std::get_if<ScreenshotsConnected>(&state.screenshots_source.state)) {
    return rules::readiness_captures(*connected->handle);
  }
  if (std::holds_alternative<ScreenshotsNeedsReconnect>(state.screenshots_source.state)) {
    return {rules::ReadinessPart::Kind::unavailable, nullptr};
  }
  // Any other state of the source yields a default-constructed part.
  return {};
}

void start_rules_worker(AppHandle& app, AppState& state) {
  // The body rebuilds the run context for every run, so each run sees the current library slot and
  // stores.
  state.rules_worker =
      std::make_unique<rules::RulesWorker>([&app, &state] { rules::rules_run_body(rules_run_context(app, state)); });
  // Until rules_worker is set, a sink's request for a run does nothing.
  state.library_hooks.start_rules_run = [&state] { request_rules_run(state); };
}

void request_rules_run(AppState& state) {
  if (state.rules_worker) state.rules_worker->request();
}

}  // namespace glimbra
