// Finding a capture of the open libraries by id, for the thumbnail scheme and the records.
#pragma once

#include <optional>
#include <string>

#include "program/app_state.h"
#include "thumbnails/scheme.h"

namespace glimbra {

// A capture as a library lists it now, with the snapshot that holds it and the library's folder.
struct ListedCapture {
  library::SnapshotPtr snapshot;
  const index::Capture* capture = nullptr;  // in `snapshot`
  std::string root;
};

// The capture with this id in the current snapshot of the Glimbra folder's library, else of the connected
// Screenshots library; none when neither holds it. A library whose folder became unavailable still answers from its
// last snapshot.
std::optional<ListedCapture> find_listed_capture(AppState& state, const std::string& id);

// What a thumbnail needs of a capture record.
thumbnails::ThumbnailSource thumbnail_source_of(const index::Capture& capture);

// The listed capture with this id (find_listed_capture) as the thumbnail scheme needs it.
std::optional<thumbnails::ThumbnailTarget> find_thumbnail_target(AppState& state, const std::string& id);

}  // namespace glimbra
