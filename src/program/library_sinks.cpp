/*
 * Turns the reports of the Glimbra folder's library and of the Screenshots library into page
 * events and follow-up work, with one switch on the event kind for each. The end of a scan starts
 * a rules run, a finished scan keeps places in step, a change queues a thumbnail prune, captures
 * that left are followed, and unavailability is reported. Only the managed sink keeps state of its
 * own, under its mutex: when the scan began, how many scans were reported, and whether
 * unavailability was already counted.
 */
#include "program/library_sinks.h"

#include "analytics/events.h"
#include "program/app_state.h"
#include "program/library_prune.h"
#include "program/replaced_captures.h"

namespace glimbra {

namespace {

using library::LibraryEvent;

// Each recorded scan start is reported once: the start is taken and reset while the sink's mutex
// is held, and with no start nothing is recorded. A sink's first report is "initial". After that,
// a set manual flag, cleared by the exchange, makes the report "manual"; otherwise it is "change".
void statistics_after_scan(ManagedSinkState& sink, AppState& state, const library::LibrarySnapshot& snapshot) {
  const LibraryHooks& hooks = state.library_hooks;
  if (!hooks.statistics_available) return;
  std::chrono::steady_clock::time_point started;
  const char* trigger = "change";
  {
    std::lock_guard lock(sink.mutex);
    if (!sink.scan_started_at) return;
    started = *sink.scan_started_at;
    sink.scan_started_at.reset();
    if (sink.scans_reported == 0) {
      trigger = "initial";
    } else if (state.manual_rescan_requested.exchange(false)) {
      trigger = "manual";
    }
    ++sink.scans_reported;
    // A finished scan lets the next unavailability be counted again.
    sink.unavailable_reported = false;
  }
  const auto elapsed = std::chrono::steady_clock::now() - started;
  const double seconds = elapsed.count() < 0 ? 0.0 : std::chrono::duration<double>(elapsed).count();
  record_statistics(
      hooks.record_statistics,
      statistics_event("library_scan",
                       {{"trigger", trigger},
                        {"duration", analytics::value_name(analytics::scan_duration(seconds))},
                        {"captures", analytics::value_name(analytics::count_bucket(snapshot.captures.size()))}}));
  track_captures_indexed(state.captures_indexed_seen, hooks, CaptureSource::library, snapshot);
  // The look at the recorded milestones takes the statistics lock and gives it back before recording, which
  // takes it again.
  if (hooks.milestone_recorded && hooks.milestone_recorded(Milestone::FirstIndexCompleted)) return;
  if (hooks.record_milestone) hooks.record_milestone(Milestone::FirstIndexCompleted);
}

}  // namespace

void emit_bool_event(AppHandle& app, const std::string& name, bool value) { app.emit(name, Json(value)); }

void on_library_event(ManagedSinkState& sink, const LibraryEvent& event) {
  AppState& state = sink.state;
  switch (event.kind) {
    case LibraryEvent::Kind::scanning:
      emit_bool_event(sink.app, "library-scanning", event.scanning);
      // The start time is kept for statistics_after_scan, which turns it into the scan's duration.
      if (event.scanning) {
        std::lock_guard lock(sink.mutex);
        sink.scan_started_at = std::chrono::steady_clock::now();
      } else {
        // Before the rules look at both sources: a Glimbra folder swapped for a link into the Screenshots folder lists
        // the screenshots as its own.
        if (refuse_overlapping_screenshots(state, sink.folder)) sink.app.emit("screenshots-changed", nullptr);
        // A rules run starts only once a scan has ended, and only after the overlap check above.
        run_hook(state.library_hooks.start_rules_run);
      }
      return;
    case LibraryEvent::Kind::scanned:
      // A scanned report without a snapshot does nothing.
      if (event.snapshot) {
        keep_places_in_step(state, sink.folder, event.snapshot, sink.places);
        statistics_after_scan(sink, state, *event.snapshot);
      }
      return;
    case LibraryEvent::Kind::changed:
      schedule_library_prune(state);
      sink.app.emit("library-changed", Json(event.revision));
      return;
    case LibraryEvent::Kind::left:
      follow_left_captures(sink.app, state, event.left);
      return;
    case LibraryEvent::Kind::unavailable: {
      bool first = false;
      {
        std::lock_guard lock(sink.mutex);
        // Only the first unavailability since the last reported scan is recorded in statistics;
        // the page hears about each one.
        first = !sink.unavailable_reported;
        sink.unavailable_reported = true;
      }
      if (first)
        record_statistics(state.library_hooks.record_statistics, error_shown_event("library", "folder_unavailable"));
      sink.app.emit("library-unavailable", nullptr);
      return;
    }
  }
}

// Unlike the managed sink, it keeps no timing: a finished scan only keeps places in step and
// counts indexed captures. Its places sit behind a shared_ptr, so the sink itself can stay const.
void on_screenshots_event(const ScreenshotsSinkState& sink, const LibraryEvent& event) {
  AppState& state = sink.state;
  switch (event.kind) {
    case LibraryEvent::Kind::scanning:
      emit_bool_event(sink.app, "screenshots-scanning", event.scanning);
      if (!event.scanning) run_hook(state.library_hooks.start_rules_run);
      return;
    case LibraryEvent::Kind::scanned:
      if (event.snapshot) {
        keep_places_in_step(state, sink.folder, event.snapshot, *sink.places);
        track_captures_indexed(state.captures_indexed_seen, state.library_hooks, CaptureSource::screenshots,
                               *event.snapshot);
      }
      return;
    case LibraryEvent::Kind::changed:
      schedule_library_prune(state);
      sink.app.emit("screenshots-changed", nullptr);
      return;
    case LibraryEvent::Kind::left:
      follow_left_captures(sink.app, state, event.left);
      return;
    case LibraryEvent::Kind::unavailable:
      // The source turns to needs reconnect when the report comes from the library it still holds.
      screenshots_lost(state.screenshots_source, sink.folder, event.status);
      sink.app.emit("screenshots-changed", nullptr);
      return;
  }
}

}  // namespace glimbra
