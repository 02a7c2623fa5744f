// How feature commands hand statistics events over: the event in its wire form and a count, and the ways of
// acting that their "via" arguments name. Kept apart from the statistics library, so the features that record
// events need none of it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"

namespace glimbra {

// How the user acted on captures, and how on a collection's members; the names are the wire texts, in member order.
enum class Method : std::uint8_t { Menu, Drag, Keyboard, Inspector, Duplicates };
inline constexpr std::array<std::string_view, 5> kMethodNames = {"menu", "drag", "keyboard", "inspector", "duplicates"};
enum class MembershipMethod : std::uint8_t { Menu, Inspector, Drag };
inline constexpr std::array<std::string_view, 3> kMembershipMethodNames = {"menu", "inspector", "drag"};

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
