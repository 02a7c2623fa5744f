#include "program/statistics_commands.h"

#include <algorithm>
#include <variant>

#include "analytics/event_reader.h"
#include "analytics/prefs.h"
#include "analytics/recording.h"
#include "ipc/args.h"

namespace glimbra {

namespace {

// The events the page alone sees; every other event comes from the back end itself.
bool window_reports(const analytics::Event& event) {
  using namespace analytics;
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
  if (site.empty()) return {};
  return std::string(site) + "/privacy/#statistics";
}

CommandResult analytics_track(AppState& state, const Json& args) {
  CommandArgs read("analytics_track", args);
  analytics::Event event = read.record<analytics::Event>("event", analytics::read_event);
  const std::optional<std::uint32_t> count = read.optional_number("count");
  if (!read.ok()) return read.failure();
  if (!window_reports(event) || !analytics::check_event_props(event)) {
    return CommandResult::failure(std::string(kNotAWindowEvent));
  }
  const std::uint32_t settled = std::clamp<std::uint32_t>(count.value_or(1), 1, analytics::kMaxEntryCount);
  analytics::analytics_record_event(*state.analytics, std::move(event), settled);
  return CommandResult::success(nullptr);
}

CommandResult analytics_prefs_get(AppState& state) {
  return CommandResult::success(analytics::analytics_prefs_json(analytics::current_analytics_prefs(*state.analytics)));
}

CommandResult analytics_prefs_set(AppState& state, std::optional<bool> aggregate, std::optional<bool> usage) {
  auto outcome = analytics::set_analytics_prefs(*state.analytics, aggregate, usage);
  if (auto* error = std::get_if<std::string>(&outcome)) return CommandResult::failure(std::move(*error));
  return CommandResult::success(analytics::analytics_prefs_json(std::get<analytics::AnalyticsPrefs>(outcome)));
}

CommandResult analytics_notice_seen(AppState& state) {
  if (auto error = analytics::analytics_notice_seen(*state.analytics)) return CommandResult::failure(std::move(*error));
  return CommandResult::success(nullptr);
}

CommandResult analytics_context(AppState& state, const Json& args) {
  CommandArgs read("analytics_context", args);
  analytics::Context context = read.record<analytics::Context>("context", analytics::read_context);
  if (!read.ok()) return read.failure();
  analytics::set_window_context(*state.analytics, std::move(context));
  return CommandResult::success(nullptr);
}

CommandResult analytics_open_privacy(const std::function<std::optional<std::string>(const std::string&)>& open_url) {
  const std::string address = privacy_page_address(GLIMBRA_WEBSITE);
  if (address.empty()) return CommandResult::failure(std::string(kNoWebSiteText));
  if (auto error = open_url(address)) return CommandResult::failure(std::move(*error));
  return CommandResult::success(nullptr);
}

}  // namespace glimbra
