/*
 * Decides whether a statistics event may be kept and in which tier, then merges it into the queue
 * as a counted entry keyed by its envelope text and event text. analytics_record_event formats the
 * day, props and event text into thread-local buffers before it takes state.mutex. It then picks
 * the tier with choose_tier, fetches that tier's cached envelope text, and either raises an
 * existing entry's count or appends a new entry while the queue has room. The first-meaningful-use
 * milestone is recorded once the lock is released.
 */
#include "analytics/recording.h"

#include <algorithm>
#include <string>

#include "analytics/consent.h"
#include "analytics/day.h"
#include "analytics/milestones.h"

namespace glimbra::analytics {

namespace {

bool aggregate_eligible(const Event& event) {
  // AnalyticsEnabled and StateSnapshot are usage-only, so choose_tier never puts them in the
  // aggregate tier.
  return !std::holds_alternative<AnalyticsEnabled>(event) && !std::holds_alternative<StateSnapshot>(event);
}

bool meaningful_use(const Event& event) {
  if (std::holds_alternative<ProjectCreated>(event) || std::holds_alternative<CollectionCreated>(event) ||
      std::holds_alternative<RuleSaved>(event)) {
    return true;
  }
  if (const auto* change = std::get_if<CollectionMembershipChanged>(&event))
    return change->action == MembershipAction::Added;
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

// A clock reading before 1970 counts as 0, so day and pause comparisons never see a negative time.
std::int64_t now_of(const AnalyticsState& state) { return std::max<std::int64_t>(state.clock(), 0); }

// The day text of the last day asked for, written again only when the day changes.
struct DayText {
  std::optional<std::int64_t> day;
  std::string text;

  void set(std::int64_t number) {
    // Repeated events on the same day skip the day_text formatting.
    if (day == number) return;
    day = number;
    text = day_text(number);
  }
};

// An envelope with its text, kept per thread and tier while it stays the same.
struct EnvelopeText {
  Envelope envelope;
  std::string text;
  std::size_t hash = 0;
};

// Called under the statistics lock.
const EnvelopeText& envelope_text(const AnalyticsState& state, Tier tier) {
  // There is one slot for each of the two tiers, indexed by the tier's value. A slot is rebuilt
  // when it is still empty or when the locale, app version or OS differ, and it keeps the hash so
  // queue lookups need not hash the text again.
  thread_local EnvelopeText cache[2];
  EnvelopeText& cached = cache[static_cast<std::size_t>(tier)];
  const std::string_view locale = envelope_locale(state);
  if (cached.text.empty() || cached.envelope.locale != locale || cached.envelope.app_version != state.app_version ||
      cached.envelope.os != state.os) {
    cached.envelope = Envelope{tier, state.app_version, state.os, std::string(locale)};
    cached.text.clear();
    append_envelope_text(cached.text, cached.envelope);
    cached.hash = text_hash(cached.text);
  }
  return cached;
}

}  // namespace

std::optional<Tier> choose_tier(const TierQuestion& question) {
  if (!question.available || !question.settings_loaded || !aggregate_allowed(question.settings)) return std::nullopt;
  if (usage_granted(question.settings)) {
    // A usage-only event ignores the notice and the aggregate pause. For example, with usage
    // granted and the notice unseen, a usage-only event goes to Usage while an aggregate-eligible
    // event gets none.
    if (!question.aggregate_eligible) return question.usage_paused ? std::nullopt : std::optional(Tier::Usage);
    if (!question.settings.stats_notice_seen) return std::nullopt;
    if (!question.usage_paused) return Tier::Usage;
    // While usage is paused but aggregate is not, an eligible event falls back to the aggregate
    // tier.
    if (!question.aggregate_paused) return Tier::Aggregate;
    return std::nullopt;
  }
  if (question.aggregate_eligible && question.settings.stats_notice_seen && !question.aggregate_paused) {
    return Tier::Aggregate;
  }
  return std::nullopt;
}

void analytics_record_event(AnalyticsState& state, const Event& event, std::uint64_t count) {
  // A zero count, or props that fail the check, records nothing.
  if (count == 0 || !check_event_props(event)) return;
  const std::int64_t now = now_of(state);
  const bool eligible = aggregate_eligible(event);
  const bool once_a_day = std::holds_alternative<AppActive>(event);
  // For example, a count of 50,000 adds kMaxEntryCount, while an AppActive always adds 1.
  const auto added = once_a_day ? 1u : static_cast<std::uint32_t>(std::min<std::uint64_t>(count, kMaxEntryCount));
  // Everything that does not depend on the state is written before the lock is taken, into buffers that
  // this thread keeps, so a merge allocates nothing.
  thread_local DayText today;
  thread_local std::string props_text;
  thread_local std::string event_text;
  today.set(day_of_time(now));
  props_text.clear();
  append_props_text(props_text, event);
  event_text.clear();
  append_event_text(event_text, today.text, event_name(event), props_text);
  const std::size_t event_hash = text_hash(event_text);

  bool first_meaningful_use = false;
  {
    std::lock_guard lock(state.mutex);
    const std::optional<Tier> tier = tier_for(state, eligible, now);
    if (!tier) return;
    const EnvelopeText& envelope = envelope_text(state, *tier);
    QueueEntries& entries = state.queue.entries;
    if (const auto index = entries.find({envelope.text, envelope.hash, event_text, event_hash})) {
      // The sum is taken in 64 bits so the cap applies before narrowing: an entry at the cap plus
      // 5 stays at the cap, and an AppActive entry stays at 1 however often it repeats that day.
      const std::uint64_t sum = std::uint64_t{entries[*index].count} + added;
      entries.set_count(*index,
                        once_a_day ? 1u : static_cast<std::uint32_t>(std::min<std::uint64_t>(sum, kMaxEntryCount)));
    } else if (entries.size() < kMaxQueueEntries) {
      entries.push_back({envelope.envelope, today.text, std::string(event_name(event)), event_props(event), added});
    }
    state.queue_dirty = true;
    // The milestone is only decided here; record_milestone runs after the lock_guard's scope has
    // ended.
    first_meaningful_use = meaningful_use(event) && !holds_milestone(state.settings, Milestone::FirstMeaningfulUse);
  }
  if (first_meaningful_use) record_milestone(state, Milestone::FirstMeaningfulUse);
}

bool may_record(AnalyticsState& state) {
  const std::int64_t now = now_of(state);
  std::lock_guard lock(state.mutex);
  // It asks as for an aggregate-eligible event, so a usage-only event that would still be kept is
  // not reflected here.
  return tier_for(state, true, now).has_value();
}

}  // namespace glimbra::analytics
