// The page's statistics commands: the events only the window sees, the consent summary and its changes, the
// statistics notice, the display context and the privacy page.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "analytics/analytics_state.h"
#include "analytics/events.h"
#include "analytics/prefs.h"
#include "base/json.h"
#include "ipc/host.h"

namespace glimbra {

// The privacy page on the program's web site (a setting of the build); empty when the build names no site.
std::string privacy_page_address(std::string_view site);

inline constexpr std::string_view kNotAWindowEvent = "Not an event the window reports.";
inline constexpr std::string_view kNoWebSiteText = "This build has no web site to open.";

// The "event" argument of analytics_track as the events' reader reads it, held by pointer: the command table then
// never copies or moves the event type itself, whose every copy instantiates a table over its 33 cases.
using TrackedEvent = std::shared_ptr<analytics::Event>;
std::optional<TrackedEvent> read_tracked_event(const Json& value, std::string& error);

// Records one of the events only the page sees, `count` times (absent or 0: once; at most 10,000).
CommandResult analytics_track(analytics::AnalyticsState& state, const TrackedEvent& event,
                              std::optional<std::uint32_t> count);
CommandResult analytics_prefs_get(analytics::AnalyticsState& state);
CommandResult analytics_prefs_set(analytics::AnalyticsState& state, std::optional<bool> aggregate,
                                  std::optional<bool> usage);
CommandResult analytics_notice_seen(analytics::AnalyticsState& state);
CommandResult analytics_context(analytics::AnalyticsState& state, analytics::Context context);
// Opens the privacy page with `open_url`, which gives the opener's error text or none.
CommandResult analytics_open_privacy(const std::function<std::optional<std::string>(const std::string&)>& open_url);

}  // namespace glimbra
