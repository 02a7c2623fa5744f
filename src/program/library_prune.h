// Pruning the thumbnail cache down to the captures that the two libraries hold now.
#pragma once

#include <optional>
#include <vector>

#include "thumbnails/thumbnail_state.h"

namespace glimbra {

struct AppState;

// The captures of the Glimbra folder and of a connected Screenshots folder. None while the Glimbra folder's
// library has no usable snapshot (none open, its folder unavailable, no pass yet), while Screenshots needs
// reconnecting, or while the connected Screenshots library has no usable snapshot: then nothing may be pruned.
std::optional<std::vector<thumbnails::ThumbnailSource>> live_thumbnail_captures(AppState& state);

// Queues one prune job once pruning is allowed, unless one is queued already or the captures are not known.
void schedule_library_prune(AppState& state);

}  // namespace glimbra
