// The event sinks of the two libraries: scan reports become page events, a rules run, a thumbnail prune,
// usage statistics, records following replaced files and their places kept in step and, for Screenshots, the switch
// to needs reconnect.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "ipc/app_handle.h"
#include "library/library.h"
#include "program/capture_places.h"

namespace glimbra {

struct AppState;

// Sends the event with the payload true or false.
void emit_bool_event(AppHandle& app, const std::string& name, bool value);

// The Glimbra folder's sink; one per opened library, so its first report of a scan is "initial".
struct ManagedSinkState {
  ManagedSinkState(AppHandle& application, AppState& program_state, std::string library_folder)
      : app(application), state(program_state), folder(std::move(library_folder)) {}

  AppHandle& app;
  AppState& state;
  const std::string folder;  // the library's folder, as given
  PlacesInStep places;
  std::mutex mutex;
  std::optional<std::chrono::steady_clock::time_point> scan_started_at;
  uint32_t scans_reported = 0;
  bool unavailable_reported = false;
};

void on_library_event(ManagedSinkState& sink, const library::LibraryEvent& event);

struct ScreenshotsSinkState {
  AppHandle& app;
  AppState& state;
  std::string folder;  // the folder the library was opened on, as given
  std::shared_ptr<PlacesInStep> places = std::make_shared<PlacesInStep>();
};

void on_screenshots_event(const ScreenshotsSinkState& sink, const library::LibraryEvent& event);

}  // namespace glimbra
