// Reading a statistics event from the JSON the page reports: {"name": ..., "props": ...}, strictly.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "analytics/events.h"
#include "base/json.h"

namespace glimbra::analytics {

// The event the value describes. The value is an object with "name" (a wire name, byte for byte) and
// "props" (absent or null only for a case without content), and no other key; the props follow the
// case's rules. None, with `error` set to the first fault met, when it breaks any of them. A record reader in
// the sense of CommandArgs::record.
std::optional<Event> read_event(const Json& value, std::string& error);

// The index of the case whose wire name is exactly `name`.
std::optional<std::size_t> event_name_identifier(std::string_view name, std::string& error);

// The event of case `index` with `props` read as its content (null for a case without content).
std::optional<Event> event_from_value(std::size_t index, const Json& props, std::string& error);

}  // namespace glimbra::analytics
