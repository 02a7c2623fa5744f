#include "analytics/recording.h"

#include <algorithm>
#include <string>

#include "analytics/consent.h"
#include "analytics/day.h"
#include "analytics/milestones.h"

namespace glimbra::analytics {

namespace {

bool aggregate_eligible(const Event& event) {
  return !std::holds_alternative<AnalyticsEnabled>(event) && !std::holds_alternative<StateSnapshot>(event);
}

bool meaningful_use(const Event& event) {
  if (std::holds_alternative<ProjectCreated>(event) || std::holds_alternative<CollectionCreated>(event) ||
      std::holds_alternative<RuleSaved>(event)) {
    return true;
  }
  if (const auto* change = std::get_if<CollectionMembershipChanged>(&event)) return change->action == MembershipAction::Added;
  if (const auto* change = std::get_if<TagChanged>(&event)) return change->action == MembershipAction::Added;
  if (const auto* organised = std::get_if<CaptureOrganised>(&event)) {
    return organised->action == OrganiseAction::MovedToProject || organised->action == OrganiseAction::Favourited;
  }
  if (const auto* search = std::get_if<SearchPerformed>(&event)) return search->results != SearchResults::None;
  return false;
}

bool holds_milestone(const StatisticsSettings& settings, Milestone milestone) {
  return std::find(settings.analytics_milestones.begin(), settings.analytics_milestones.end(), milestone) !=
         settings.analytics_milestones.end();
}

std::optional<Tier> tier_for(const AnalyticsState& state, bool eligible, std::int64_t now) {
  return choose_tier({.available = state.available,
                      .settings_loaded = state.settings_loaded,
                      .settings = state.settings,
                      .aggregate_eligible = eligible,
                      .aggregate_paused = now < state.queue.aggregate_paused_until,
                      .usage_paused = now < state.queue.usage_paused_until});
}

// The locale of new envelopes: the page's, else the one the queue kept from an earlier run, else "en".
std::string_view envelope_locale(const AnalyticsState& state) {
  if (state.context) return language_code(state.context->locale);
  if (state.queue.locale) return *state.queue.locale;
  return "en";
}

std::int64_t now_of(const AnalyticsState& state) { return std::max<std::int64_t>(state.clock(), 0); }

}  // namespace

std::optional<Tier> choose_tier(const TierQuestion& question) {
  if (!question.available || !question.settings_loaded || !aggregate_allowed(question.settings)) return std::nullopt;
  if (usage_granted(question.settings)) {
    if (!question.aggregate_eligible) return question.usage_paused ? std::nullopt : std::optional(Tier::Usage);
    if (!question.settings.stats_notice_seen) return std::nullopt;
    if (!question.usage_paused) return Tier::Usage;
    if (!question.aggregate_paused) return Tier::Aggregate;
    return std::nullopt;
  }
  if (question.aggregate_eligible && question.settings.stats_notice_seen && !question.aggregate_paused) {
    return Tier::Aggregate;
  }
  return std::nullopt;
}

void analytics_record_event(AnalyticsState& state, Event event, std::uint64_t count) {
  if (count == 0 || !check_event_props(event)) return;
  const std::int64_t now = now_of(state);
  const std::string day = day_text(day_of_time(now));
  const std::string_view name = event_name(event);
  const bool eligible = aggregate_eligible(event);
  const bool once_a_day = std::holds_alternative<AppActive>(event);
  const auto added = once_a_day ? 1u : static_cast<std::uint32_t>(std::min<std::uint64_t>(count, kMaxEntryCount));
  // Reused by every recording on this thread, so a merge allocates nothing.
  thread_local std::string props_text;
  thread_local std::string identity;
  props_text.clear();
  append_props_text(props_text, event);

  bool first_meaningful_use = false;
  {
    std::lock_guard lock(state.mutex);
    const std::optional<Tier> tier = tier_for(state, eligible, now);
    if (!tier) return;
    Envelope envelope{*tier, state.app_version, state.os, std::string(envelope_locale(state))};
    identity.clear();
    append_entry_identity(identity, envelope, day, name, props_text);
    QueueEntries& entries = state.queue.entries;
    if (const auto index = entries.find(identity)) {
      const std::uint64_t sum = std::uint64_t{entries[*index].count} + added;
      entries.set_count(*index, once_a_day ? 1u : static_cast<std::uint32_t>(std::min<std::uint64_t>(sum, kMaxEntryCount)));
    } else if (entries.size() < kMaxQueueEntries) {
      entries.push_back({std::move(envelope), day, std::string(name), event_props(event), added});
    }
    state.queue_dirty = true;
    first_meaningful_use = meaningful_use(event) && !holds_milestone(state.settings, Milestone::FirstMeaningfulUse);
  }
  if (first_meaningful_use) record_milestone(state, Milestone::FirstMeaningfulUse);
}

bool may_record(AnalyticsState& state) {
  const std::int64_t now = now_of(state);
  std::lock_guard lock(state.mutex);
  return tier_for(state, true, now).has_value();
}

}  // namespace glimbra::analytics
