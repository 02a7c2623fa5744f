/*
 * Gathers the captures that both libraries hold now, and queues thumbnail prune jobs against them.
 * live_thumbnail_captures gives nothing whenever a source cannot give a complete list. The queued
 * job calls it again, through a weak pointer to the state, to get the list.
 */
#include "program/library_prune.h"

#include "program/app_state.h"
#include "program/capture_lookup.h"
#include "thumbnails/prune.h"

namespace glimbra {

namespace {

void append_sources(std::vector<thumbnails::ThumbnailSource>& sources, const std::vector<index::Capture>& captures) {
  for (const index::Capture& capture : captures) {
    sources.push_back(thumbnail_source_of(capture));
  }
}

}  // namespace

// Only a needs-reconnect Screenshots source blocks the list; a source in any other state that is
// not connected adds nothing. The connected handle is copied while the source's mutex is held, and
// read after the mutex is let go.
std::optional<std::vector<thumbnails::ThumbnailSource>> live_thumbnail_captures(AppState& state) {
  const auto glimbra = managed_library(state);
  if (!glimbra) return std::nullopt;
  auto glimbra_captures = library::ready_captures_snapshot(*glimbra);
  if (!glimbra_captures) return std::nullopt;

  std::shared_ptr<library::LibraryHandle> screenshots;
  {
    std::lock_guard lock(state.screenshots_source.mutex);
    if (std::holds_alternative<ScreenshotsNeedsReconnect>(state.screenshots_source.state)) return std::nullopt;
    if (auto* connected = std::get_if<ScreenshotsConnected>(&state.screenshots_source.state)) {
      screenshots = connected->handle;
    }
  }
  std::vector<thumbnails::ThumbnailSource> sources;
  append_sources(sources, *glimbra_captures);
  if (screenshots) {
    auto screenshots_captures = library::ready_captures_snapshot(*screenshots);
    // A connected source whose snapshot is missing makes the whole list unknown, not just shorter.
    if (!screenshots_captures) return std::nullopt;
    append_sources(sources, *screenshots_captures);
  }
  return sources;
}

void schedule_library_prune(AppState& state) {
  // Nothing is queued while the jobs or the cache state are absent.
  if (!state.thumbnail_jobs || !state.thumbnail_cache_state) return;
  // The queued job outlives this call; it asks again for the captures only while the state is still there.
  std::weak_ptr<AppState> weak = state.weak_from_this();
  thumbnails::schedule_thumbnail_prune(*state.thumbnail_jobs, state.thumbnail_cache_state, state.prune_pending,
                                       state.prune_allowed,
                                       [weak]() -> std::optional<std::vector<thumbnails::ThumbnailSource>> {
                                         if (auto alive = weak.lock()) return live_thumbnail_captures(*alive);
                                         return std::nullopt;
                                       });
}

}  // namespace glimbra
