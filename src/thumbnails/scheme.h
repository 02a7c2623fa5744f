// The `thumb` scheme: reading a request, queuing its job and answering it from a worker.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ipc/host.h"
#include "thumbnails/job_queue.h"
#include "thumbnails/thumbnail_state.h"

namespace glimbra::thumbnails {

// What an address asks for: thumb://localhost/<id>?v=...&size=grid|inspector[&cached=1].
struct ThumbRequest {
  std::string id;
  ThumbnailSize size = ThumbnailSize::grid;
  bool cached_only = false;
};

// The id is the path without its leading slashes, not decoded; `v` is never read.
ThumbRequest parse_thumb_request(const std::string& path, const std::string& query);

// A capture found by id, with the root folder of the library that holds it.
struct ThumbnailTarget {
  ThumbnailSource capture;
  std::filesystem::path library_root;
};

// Looks a capture id up in the libraries (the Glimbra folder's first, then the Screenshots folder's).
using CaptureLookup = std::function<std::optional<ThumbnailTarget>(const std::string& id)>;

// Answers 404 at once for an unknown capture; otherwise queues a request job and returns without file work.
void thumb_protocol_handler(const SchemeRequest& request, const SchemeResponder& responder,
                            const CaptureLookup& find_capture, const std::shared_ptr<ThumbnailState>& state,
                            ThumbnailQueue& queue);

// Body of a request job: the cached file only, or render_thumbnail; 200 with the image or 404 without anything.
void thumbnail_response_job(ThumbnailState& state, const ThumbnailTarget& target, ThumbnailSize size, bool cached_only,
                            const SchemeResponder& responder);

}  // namespace glimbra::thumbnails
