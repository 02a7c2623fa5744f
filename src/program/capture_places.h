// The places of the captures the program keeps records of, kept in step with what the libraries list, so that a
// file another program writes anew while this one is closed finds its records at the next start.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "library/library.h"
#include "metadata/capture_metadata.h"

namespace glimbra {

struct AppState;

// What a library's sink last brought the places in step with.
struct PlacesInStep {
  std::mutex mutex;
  library::SnapshotPtr snapshot;
  std::uint64_t generation = 0;
};

// Brings the records' places in step with a library's snapshot (keep_capture_places); does nothing when neither
// the snapshot nor the records changed since `in_step` last did.
void keep_places_in_step(AppState& state, const std::string& root, const library::SnapshotPtr& snapshot,
                         PlacesInStep& in_step);

// The same for both open libraries, whatever changed: on the program's way out.
void keep_all_places_in_step(AppState& state);

// Where the open libraries list the capture now: below the Glimbra folder or the Screenshots folder; none when
// neither lists it.
std::optional<CapturePlace> listed_place(AppState& state, const std::string& id);

// Where the captures in the library folder `root` lay when the program last knew them, for its first pass.
library::EarlierIds earlier_capture_ids(AppState& state, const std::string& root);

// earlier_capture_ids for a library's own scan thread, which may outlive the state: then it knows of nothing.
std::function<library::EarlierIds()> earlier_capture_ids_for(AppState& state, std::string root);

}  // namespace glimbra
