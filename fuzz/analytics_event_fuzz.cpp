// Feeds arbitrary JSON to the statistics event reader, as the page's analytics_track argument: it may refuse
// with a reason but never crash, and whatever it reads must come back unchanged from its own wire form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "analytics/event_reader.h"
#include "analytics/events.h"
#include "base/json.h"
#include "stores/store_json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace glimbra;
  using namespace glimbra::analytics;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<Json> parsed = parse_json_bounded(text, {.max_depth = 64, .refuse_duplicates_to_depth = 0});
  if (!parsed) return 0;
  const Json& value = *parsed;
  std::string error;
  const std::optional<Event> read = read_event(value, error);
  if (!read) {
    if (error.empty()) std::abort();
    return 0;
  }
  const Event& event = *read;
  const std::optional<Event> again = read_event(Json::parse(compact_json_text(event_wire_json(event))), error);
  if (again != event) std::abort();
  std::string props_text;
  append_props_text(props_text, event);
  if (props_text != compact_json_text(event_props(event))) std::abort();
  check_event_props(event);
  if (const auto* snapshot = std::get_if<StateSnapshot>(&event)) {
    const Json snapshot_json = Json::parse(state_snapshot_text(*snapshot));
    if (read_event(snapshot_json, error) != event) std::abort();
  }
  return 0;
}
