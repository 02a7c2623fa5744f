/*
 * Answers the page's commands about the Glimbra folder's library: open it on the folder saved in
 * settings, close it, ask for a rescan, and describe it as JSON. The open library sits in
 * state.library_slot behind library_mutex. Open and close swap the slot while holding the lock,
 * and stop what they took out only after letting the lock go. Each started library's events go
 * through a ManagedSinkState to on_library_event.
 */
#include "program/library_commands.h"

#include "base/json_text.h"
#include "index/capture_record.h"
#include "library/watcher.h"
#include "platform/allocator.h"
#include "platform/friendly_path.h"
#include "platform/path_text.h"
#include "program/app_state.h"
#include "program/capture_places.h"
#include "program/library_sinks.h"
#include "settings/settings_file.h"
#include "thumbnails/cache_files.h"

namespace glimbra {

namespace {

// An absent value becomes JSON null rather than a missing key, so the reply keeps the same keys
// either way.
Json optional_number(const std::optional<uint64_t>& value) { return value ? Json(*value) : Json(nullptr); }

Json project_to_json(const library::LibraryProject& project) {
  Json object = Json::object();
  object["id"] = project.id;
  object["name"] = project.name;
  object["path"] = project.path;
  object["captureCount"] = project.capture_count;
  object["createdAt"] = project.created_at;
  object["modifiedAt"] = project.modified_at;
  return object;
}

// What a capture takes in the snapshot's text, about: room reserved up front so the text grows without copies.
constexpr size_t kBytesPerCapture = 480;

// Appends {"captures":[...],"projects":[...],"folderBytes":n,"identity":"..."}. The captures are
// written straight into the text by index::append_captures_json, while the projects are built as a
// Json array and written once. The commas, colons and braces are literal, so each append must add
// exactly one JSON value.
void append_snapshot_result(std::string& out, const library::LibrarySnapshot& snapshot) {
  out += R"({"captures":)";
  index::append_captures_json(out, snapshot.captures);
  Json projects = Json::array();
  for (const library::LibraryProject& project : snapshot.projects) projects.push_back(project_to_json(project));
  out += R"(,"projects":)";
  append_json_text(out, projects);
  out += R"(,"folderBytes":)";
  append_json_text(out, Json(snapshot.folder_bytes));
  out += R"(,"identity":)";
  append_json_string(out, library::identity_form_text(snapshot.identity));
  out += '}';
}

// Compares the two folders by their path_match_key rather than as given, so two spellings that
// yield the same key count as the same folder, and open leaves the running library alone.
bool same_folder(const library::LibraryHandle& handle, const std::string& folder) {
  return library::path_match_key(handle.library().root()) == library::path_match_key(folder);
}

}  // namespace

// The sink is held by a shared_ptr copied into the event callback, so it lives as long as the
// library keeps that callback. The options pass on the state's root volumes, shared file ids and
// shared listings, and the ids that earlier_capture_ids_for finds for this folder.
std::shared_ptr<library::LibraryHandle> start_managed_library(AppHandle& app, AppState& state,
                                                              const std::string& folder) {
  auto sink = std::make_shared<ManagedSinkState>(app, state, folder);
  library::LibraryOptions options;
  options.root_volumes = state.root_volumes;
  options.shared_ids = state.shared_file_ids;
  options.shared_listings = state.shared_listings;
  options.earlier_ids = earlier_capture_ids_for(state, folder);
  return library::LibraryHandle::start(
      folder, false, [sink](const library::LibraryEvent& event) { on_library_event(*sink, event); },
      std::move(options));
}

CommandResult library_open(AppHandle& app, AppState& state) {
  const auto settings_path = settings_file_path();
  // Each way of having no folder fails with its own text: no settings path, settings that could
  // not be read (with load_settings' reason), or no Glimbra folder chosen yet.
  if (!settings_path) return CommandResult::failure(kUnknownPathText);
  SettingsRead read = load_settings(*settings_path);
  if (!read.settings) return CommandResult::failure(read.problem_text);
  if (!read.settings->glimbra_folder) return CommandResult::failure(kNoGlimbraFolderText);
  const std::string folder = *read.settings->glimbra_folder;

  std::shared_ptr<library::LibraryHandle> previous;
  {
    std::lock_guard lock(state.library_mutex);
    // Opening the folder that is already open succeeds and changes nothing; any other library is
    // moved out, and the slot stays empty while the new one starts.
    if (state.library_slot && same_folder(*state.library_slot, folder)) return CommandResult::success(nullptr);
    previous = std::move(state.library_slot);
  }
  // Stopped outside the lock, so no other command waits on library_mutex while the old library
  // stops.
  if (previous) previous->stop();
  forget_captures_indexed(state.captures_indexed_seen, CaptureSource::library);

  auto started = start_managed_library(app, state, folder);
  {
    std::lock_guard lock(state.library_mutex);
    // The slot was emptied above, so previous is null unless another open installed its own
    // library in between.
    previous = std::exchange(state.library_slot, std::move(started));
  }
  // Two opens that overlap both start a library; the one installed last stays.
  if (previous) previous->stop();
  return CommandResult::success(nullptr);
}

CommandResult library_close(AppState& state) {
  std::shared_ptr<library::LibraryHandle> open;
  {
    std::lock_guard lock(state.library_mutex);
    open = std::move(state.library_slot);
  }
  if (open) open->stop();
  return CommandResult::success(nullptr);
}

CommandResult library_rescan(AppState& state) {
  auto open = managed_library(state);
  if (!open) return CommandResult::failure(kLibraryNotOpenText);
  // Set first: a scan that ends right after the request must already find it.
  state.manual_rescan_requested.store(true);
  // The sink's statistics step takes the flag back with exchange(false) and reports that scan as
  // manual, unless it is the library's first reported scan.
  library::request_rescan(open->library(), true);
  return CommandResult::success(nullptr);
}

CommandResult library_snapshot(library::LibraryHandle* open) {
  if (!open) return CommandResult::failure(kLibraryNotOpenText);
  library::Library& library = open->library();
  const uint64_t revision = library::library_revision(library);
  const library::SnapshotPtr snapshot = library::current_index_snapshot(library);

  // Tens of megabytes at tens of thousands of captures: written in one pass into one text, with no tree of values
  // built first.
  std::string text;
  // 4096 bytes plus kBytesPerCapture for each capture. For 20,000 captures that is 4,096 + 20,000
  // × 480 = 9,604,096 bytes; with no snapshot only 4,096 are reserved.
  text.reserve(4096 + (snapshot ? snapshot->captures.size() * kBytesPerCapture : 0));
  platform::prefer_huge_pages(text.data(), text.capacity());
  text += R"({"revision":)";
  append_json_text(text, Json(revision));
  text += R"(,"result":)";
  if (snapshot) {
    append_snapshot_result(text, *snapshot);
  } else {
    text += "null";
  }
  text += R"(,"freeBytes":)";
  append_json_text(text, optional_number(platform::volume_free_bytes(library.root())));
  text += R"(,"rootPath":)";
  append_json_string(text, platform::path_to_string_lossy(library.root()));
  text += R"(,"rootFriendlyPath":)";
  append_json_string(text, platform::friendly_path_text(library.root()));
  text += '}';
  return CommandResult::success_text(std::move(text));
}

CommandResult library_status(library::LibraryHandle* open, thumbnails::ThumbnailState& thumbnail_cache) {
  const uint64_t cache_bytes = thumbnails::thumbnail_cache_size(thumbnail_cache);

  Json reply = Json::object();
  // A closed library gets the same keys as an open one: both flags false, the library's figures
  // null, and the cache size given.
  if (!open) {
    reply["isOpen"] = false;
    reply["isScanning"] = false;
    for (const char* key : {"lastScannedAt", "captureCount", "projectCount", "folderBytes", "freeBytes"}) {
      reply[key] = nullptr;
    }
    reply["thumbnailCacheBytes"] = cache_bytes;
    return CommandResult::success(std::move(reply));
  }
  library::Library& library = open->library();
  // With no snapshot the counts and folder bytes are null, while isScanning and lastScannedAt
  // still come from the library.
  const library::SnapshotPtr snapshot = library::current_index_snapshot(library);
  const auto last_scanned_at = library::library_last_scanned_at(library);
  reply["isOpen"] = true;
  reply["isScanning"] = library::library_is_scanning(library);
  reply["lastScannedAt"] = last_scanned_at ? Json(*last_scanned_at) : Json(nullptr);
  reply["captureCount"] = snapshot ? Json(snapshot->captures.size()) : Json(nullptr);
  reply["projectCount"] = snapshot ? Json(snapshot->projects.size()) : Json(nullptr);
  reply["folderBytes"] = snapshot ? Json(snapshot->folder_bytes) : Json(nullptr);
  reply["freeBytes"] = optional_number(platform::volume_free_bytes(library.root()));
  reply["thumbnailCacheBytes"] = cache_bytes;
  return CommandResult::success(std::move(reply));
}

}  // namespace glimbra
