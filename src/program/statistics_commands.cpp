/*
 * Handles the page's statistics commands by checking their arguments and passing them to the
 * analytics state. The results are wrapped as CommandResult success or failure. analytics_track
 * accepts only events the window alone can report and clamps the repeat count. The consent
 * commands return the current preferences as JSON, or the error text from the analytics layer. The
 * privacy command builds the page address from the build's web site and hands it to the given
 * opener.
 */
#include "program/statistics_commands.h"

#include <algorithm>
#include <variant>

#include "analytics/event_reader.h"
#include "analytics/prefs.h"
#include "analytics/recording.h"

namespace glimbra {

namespace {

// The events the page alone sees; every other event comes from the back end itself.
bool window_reports(const analytics::Event& event) {
  using namespace analytics;
  // Of all setting changes, only a language change counts as a window event.
  if (const auto* changed = std::get_if<SettingChanged>(&event)) {
    return std::holds_alternative<Language>(changed->setting);
  }
  return std::holds_alternative<OnboardingProgressed>(event) || std::holds_alternative<ScreenViewed>(event) ||
         std::holds_alternative<TagChanged>(event) || std::holds_alternative<NoteChanged>(event) ||
         std::holds_alternative<MetadataChanged>(event) || std::holds_alternative<SearchPerformed>(event) ||
         std::holds_alternative<ViewChanged>(event);
}

}  // namespace

std::string privacy_page_address(std::string_view site) {
  // An empty site yields an empty address, which analytics_open_privacy turns into kNoWebSiteText.
  if (site.empty()) return {};
  return std::string(site) + "/privacy/#statistics";
}

std::optional<TrackedEvent> read_tracked_event(const Json& value, std::string& error) {
  std::optional<analytics::Event> event = analytics::read_event(value, error);
  if (!event) return std::nullopt;
  // The read event is moved into a shared_ptr; a read failure leaves its text in `error` and gives
  // none.
  return std::make_shared<analytics::Event>(std::move(*event));
}

CommandResult analytics_track(analytics::AnalyticsState& state, const TrackedEvent& event,
                              std::optional<std::uint32_t> count) {
  // An event is refused if the window does not report it or if its properties fail the analytics
  // check; nothing is recorded then.
  if (!window_reports(*event) || !analytics::check_event_props(*event)) {
    return CommandResult::failure(std::string(kNotAWindowEvent));
  }
  // For example, an absent count or 0 becomes 1, and a count above analytics::kMaxEntryCount is
  // lowered to it.
  const std::uint32_t settled = std::clamp<std::uint32_t>(count.value_or(1), 1, analytics::kMaxEntryCount);
  analytics::analytics_record_event(state, *event, settled);
  return CommandResult::success(nullptr);
}

CommandResult analytics_prefs_get(analytics::AnalyticsState& state) {
  return CommandResult::success(analytics::analytics_prefs_json(analytics::current_analytics_prefs(state)));
}

CommandResult analytics_prefs_set(analytics::AnalyticsState& state, std::optional<bool> aggregate,
                                  std::optional<bool> usage) {
  auto outcome = analytics::set_analytics_prefs(state, aggregate, usage);
  // set_analytics_prefs gives either an error text or the preferences now in force; the reply
  // carries the latter.
  if (auto* error = std::get_if<std::string>(&outcome)) return CommandResult::failure(std::move(*error));
  return CommandResult::success(analytics::analytics_prefs_json(std::get<analytics::AnalyticsPrefs>(outcome)));
}

CommandResult analytics_notice_seen(analytics::AnalyticsState& state) {
  if (auto error = analytics::analytics_notice_seen(state)) return CommandResult::failure(std::move(*error));
  return CommandResult::success(nullptr);
}

CommandResult analytics_context(analytics::AnalyticsState& state, analytics::Context context) {
  analytics::set_window_context(state, std::move(context));
  return CommandResult::success(nullptr);
}

CommandResult analytics_open_privacy(const std::function<std::optional<std::string>(const std::string&)>& open_url) {
  // GLIMBRA_WEBSITE is a build setting; the opener's error text, if any, becomes the command's
  // failure.
  const std::string address = privacy_page_address(GLIMBRA_WEBSITE);
  if (address.empty()) return CommandResult::failure(std::string(kNoWebSiteText));
  if (auto error = open_url(address)) return CommandResult::failure(std::move(*error));
  return CommandResult::success(nullptr);
}

}  // namespace glimbra
