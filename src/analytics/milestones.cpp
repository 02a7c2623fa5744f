/*
 * Records a milestone the first time it is reached. The reached list is kept in the persisted
 * statistics settings, which are read and updated under the settings file lock, and
 * milestone_reached is recorded after that lock's scope closes, bucketed by days since first use.
 */
#include "analytics/milestones.h"

#include <algorithm>

#include "analytics/day.h"
#include "analytics/recording.h"
#include "settings/settings_file.h"

namespace glimbra::analytics {

namespace {

bool reached(const StatisticsSettings& settings, Milestone milestone) {
  const auto& list = settings.analytics_milestones;
  return std::find(list.begin(), list.end(), milestone) != list.end();
}

}  // namespace

SinceFirstUse since_first_use(const std::optional<std::string>& first_use_day, std::int64_t today) {
  const auto first = first_use_day ? parse_day(*first_use_day) : std::nullopt;
  // A missing or unreadable first-use day counts as d30_plus. Zero or negative days give d0, 6
  // days give d1_6, 7 give d7_29 and 30 give d30_plus.
  if (!first) return SinceFirstUse::D30Plus;
  const std::int64_t days = today - *first;
  if (days <= 0) return SinceFirstUse::D0;
  if (days <= 6) return SinceFirstUse::D1To6;
  if (days <= 29) return SinceFirstUse::D7To29;
  return SinceFirstUse::D30Plus;
}

void record_milestone(AnalyticsState& state, Milestone milestone) {
  if (!may_record(state)) return;
  const std::int64_t today = day_of_time(state.clock());
  SinceFirstUse since = SinceFirstUse::D30Plus;
  {
    const auto settings_lock = lock_settings_file();
    SettingsRead read = load_settings(state.settings_path);
    if (!read.settings) return;
    Settings& settings = *read.settings;
    StatisticsSettings& statistics = settings.statistics;
    // FirstIndexCompleted counts as new only once FolderConnected is already listed; before that
    // it is neither stored nor recorded.
    const bool is_new = !reached(statistics, milestone) && (milestone != Milestone::FirstIndexCompleted ||
                                                            reached(statistics, Milestone::FolderConnected));
    if (!is_new) {
      refresh_settings_copy(state, statistics);
      return;
    }
    statistics.analytics_milestones.push_back(milestone);
    since = since_first_use(statistics.analytics_first_use_day, today);
    if (!save_settings(state.settings_path, settings)) refresh_settings_copy(state, statistics);
  }
  analytics_record_event(state, MilestoneReached{milestone, since}, 1);
}

}  // namespace glimbra::analytics
