/*
 * Turns thumb-scheme requests into worker jobs and answers each one. The handler parses the
 * address and looks the capture up. When it is found, the handler queues a job that holds the
 * shared state and the responder. The job reads the cache or renders, then answers 200 with the
 * image or 404.
 */
#include "thumbnails/scheme.h"

#include <string_view>

#include "thumbnails/cache_files.h"
#include "thumbnails/render.h"

namespace glimbra::thumbnails {

ThumbRequest parse_thumb_request(const std::string& path, const std::string& query) {
  ThumbRequest request;
  // When the path has no character other than a slash, find_first_not_of gives npos and the min
  // clamps it to the size, so "///" yields an empty id rather than throwing.
  request.id = path.substr(std::min(path.find_first_not_of('/'), path.size()));
  bool size_decided = false;
  std::string_view rest = query;
  while (true) {
    const size_t amp = rest.find('&');
    const std::string_view piece = rest.substr(0, amp);
    // Only the first size= piece counts, and any value but inspector, such as size=huge, falls
    // back to grid.
    if (!size_decided && piece.size() >= 5 && piece.substr(0, 5) == "size=") {
      size_decided = true;
      request.size = piece == "size=inspector" ? ThumbnailSize::inspector : ThumbnailSize::grid;
    }
    if (piece == "cached=1") request.cached_only = true;
    if (amp == std::string_view::npos) break;
    rest.remove_prefix(amp + 1);
  }
  return request;
}

void thumb_protocol_handler(const SchemeRequest& request, const SchemeResponder& responder,
                            const CaptureLookup& find_capture, const std::shared_ptr<ThumbnailState>& state,
                            ThumbnailQueue& queue) {
  // Runs on the main loop: nothing may escape, and every path answers.
  try {
    const ThumbRequest wanted = parse_thumb_request(request.path, request.query);
    std::optional<ThumbnailTarget> target = find_capture(wanted.id);
    if (target) {
      // The job captures the state by shared pointer and the target and responder by value, so
      // they outlive this call on the main loop.
      push_thumbnail_job(queue, [state, target = std::move(*target), wanted, responder] {
        thumbnail_response_job(*state, target, wanted.size, wanted.cached_only, responder);
      });
      return;
    }
  } catch (...) {
  }
  responder(SchemeResponse{404, {}, {}});
}

void thumbnail_response_job(ThumbnailState& state, const ThumbnailTarget& target, ThumbnailSize size, bool cached_only,
                            const SchemeResponder& responder) {
  std::optional<EncodedThumbnail> image;
  try {
    image = cached_only ? read_cached_thumbnail(state, target.capture, size)
                        : render_thumbnail(state, target.capture, target.library_root, size);
  } catch (...) {
    // Out of memory or a file-system error while rendering: the request still gets its one answer.
  }
  if (!image) {
    responder(SchemeResponse{404, {}, {}});
    return;
  }
  responder(SchemeResponse{200,
                           {{"Content-Type", image->content_type}, {"Cache-Control", "max-age=31536000, immutable"}},
                           std::move(image->bytes)});
}

}  // namespace glimbra::thumbnails
