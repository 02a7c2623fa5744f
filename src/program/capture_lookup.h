// Finding a capture of the open libraries by id, as the thumbnail scheme needs it.
#pragma once

#include <optional>
#include <string>

#include "program/app_state.h"
#include "thumbnails/scheme.h"

namespace glimbra {

// What a thumbnail needs of a capture record.
thumbnails::ThumbnailSource thumbnail_source_of(const index::Capture& capture);

// The capture with this id in the current snapshot of the Glimbra folder's library, else of the connected
// Screenshots library, with that library's folder; none when neither holds it. A library whose folder became
// unavailable still answers from its last snapshot.
std::optional<thumbnails::ThumbnailTarget> find_thumbnail_target(AppState& state, const std::string& id);

}  // namespace glimbra
