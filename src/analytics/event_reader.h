// Reading a statistics event from the JSON the page reports: {"name": ..., "props": ...}, strictly.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "analytics/events.h"
#include "base/json.h"

namespace glimbra::analytics {

// A value read, or the one error that stopped the reading.
template <class T>
struct Read {
  std::optional<T> value;
  std::string error;
};

// The event the value describes. The value is an object with "name" (a wire name, byte for byte) and
// "props" (absent or null only for a case without content), and no other key; the props follow the
// case's rules. The first fault met is the error.
Read<Event> read_event(const Json& value);

// The index of the case whose wire name is exactly `name`.
Read<std::size_t> event_name_identifier(std::string_view name);

// The event of case `index` with `props` read as its content (null for a case without content).
Read<Event> event_from_value(std::size_t index, const Json& props);

}  // namespace glimbra::analytics
