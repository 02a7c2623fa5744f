/*
 * Test helpers over a library's captures: copies with the listing time zeroed, and a lookup of a
 * file's id in the current snapshot.
 */
#include "support/capture_records.h"

namespace glimbra::testing {

std::vector<index::Capture> listed_records(const library::CaptureList& captures) {
  std::vector<index::Capture> records(captures.begin(), captures.end());
  for (index::Capture& record : records) record.listed_since_ns = 0;
  return records;
}

std::string listed_id(library::Library& library, const std::filesystem::path& path) {
  const library::SnapshotPtr snapshot = library::current_index_snapshot(library);
  for (const index::Capture& capture : snapshot->captures) {
    // Paths are compared as exact strings, so another spelling of the same file finds nothing.
    if (capture.path == path.string()) return capture.id;
  }
  return {};
}

}  // namespace glimbra::testing
