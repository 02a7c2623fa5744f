// How feature commands hand statistics events over: the event in its wire form and a count.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/json.h"

namespace glimbra {

// Records `event` ({"name": ..., "props": {...}}) `count` times; never fails towards the caller.
using StatisticsRecorder = std::function<void(const Json& event, std::uint32_t count)>;

// Builds a wire-form event from its name and properties; an event that carries nothing has no "props".
Json statistics_event(const char* name, Json props = nullptr);

// "error_shown" with its area and code.
Json error_shown_event(const char* area, const char* code);

// Calls the recorder unless the count is 0.
void record_statistics(const StatisticsRecorder& recorder, const Json& event, std::uint32_t count = 1);

// The method of a command's "via": exactly "menu", "drag", "keyboard", "inspector" or "duplicates".
std::optional<std::string> parse_analytics_method(const std::optional<std::string>& via);

// Records collection_membership_changed `count` times when via is "menu", "inspector" or "drag".
void track_collection_membership(const StatisticsRecorder& recorder, const char* action,
                                 const std::optional<std::string>& via, std::uint32_t count);

}  // namespace glimbra
