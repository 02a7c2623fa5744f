// Finding a capture of the open libraries by id, as the thumbnail scheme needs it.
#pragma once

#include <optional>
#include <string>

#include "lib/app_state.h"
#include "thumbnails/scheme.h"

namespace glimbra {

// The capture with this id in the Glimbra folder's current snapshot, with that library's folder; none when no
// library is open, it has no snapshot yet, or it holds no such capture.
std::optional<thumbnails::ThumbnailTarget> find_thumbnail_target(AppState& state, const std::string& id);

}  // namespace glimbra
