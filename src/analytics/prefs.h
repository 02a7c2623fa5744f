// The user's statistics choices as the page reads and changes them, the statistics notice, and the page's
// display context.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "analytics/analytics_state.h"
#include "base/json.h"

namespace glimbra::analytics {

// The consent summary the page is given.
struct AnalyticsPrefs {
  bool available = false;
  bool notice_seen = false;
  bool aggregate = true;
  std::string_view usage = "unset";  // "granted", "declined" or "unset"
  bool ask_usage = false;            // the page should ask about usage statistics now
  bool operator==(const AnalyticsPrefs&) const = default;
};

// {"available", "noticeSeen", "aggregate", "usage", "askUsage"}, in this order.
Json analytics_prefs_json(const AnalyticsPrefs& prefs);

// The summary of the statistics copy of the settings; reads no file.
AnalyticsPrefs current_analytics_prefs(AnalyticsState& state);

// Changes the aggregate switch and the usage consent (none leaves a choice as it is) in settings.json, then
// the statistics copy, then the queue. A decline, or aggregate statistics turned off, puts the install id on
// the list to be forgotten and drops the tiers no longer allowed; a grant from any state but granted makes
// a new install id (the old one is forgotten), drops what the usage tier still held and records
// analytics_enabled. Without statistics nothing is read or written. The new summary, or the settings' read
// problem or write error text.
std::variant<AnalyticsPrefs, std::string> set_analytics_prefs(AnalyticsState& state, std::optional<bool> aggregate,
                                                              std::optional<bool> usage);

// Notes in settings.json that the user has seen the statistics notice, then runs the daily bookkeeping. The
// settings' read problem or write error text, or none.
std::optional<std::string> analytics_notice_seen(AnalyticsState& state);

// The page's context {"locale", "language", "viewMode", "sort", "inspector"}, read strictly.
std::optional<Context> read_context(const Json& value, std::string& error);

// Keeps the context for this run and its language code as the queue's locale; the queue is marked changed.
void set_window_context(AnalyticsState& state, Context context);

}  // namespace glimbra::analytics
