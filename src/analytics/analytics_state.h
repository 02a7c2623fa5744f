// The statistics state that the commands, the recording and the statistics threads share, its start from
// the settings and analytics-queue.json, and the save of the queue.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "analytics/events.h"
#include "analytics/queue.h"
#include "settings/settings.h"

namespace glimbra::analytics {

// Appended to the statistics service's address.
inline constexpr std::string_view kStatisticsPath = "/functions/v1/analytics";

struct AnalyticsState {
  // Fixed at start and read without the lock.
  std::string app_version;
  std::string os;
  std::optional<std::string> endpoint;  // none when the build names no statistics service
  bool available = false;               // the endpoint is an https address: only then is anything recorded
  std::filesystem::path settings_path;
  std::filesystem::path queue_path;
  std::function<std::int64_t()> clock;  // seconds since 1970

  // The statistics lock: it guards every member below. Whoever needs settings.json too takes the
  // process-wide settings lock (lock_settings_file) first and this one inside it, never the other way
  // round; no file or network work runs while it is held.
  std::mutex mutex;
  Queue queue;
  bool queue_dirty = false;     // the queue changed since it was last written
  StatisticsSettings settings;  // the statistics keys as last loaded or saved
  bool settings_loaded = false;
  std::optional<Context> context;              // the page's context in this run
  std::optional<std::int64_t> last_opened_at;  // when app_opened was last recorded in this run
  std::int64_t next_full_tick_at = 0;          // the sender's next full tick; in memory only

  // Held by each save from taking the queue's text to the end of the write, so saves land in order.
  std::mutex save_mutex;
};

struct AnalyticsSetup {
  std::string app_version{};
  std::string os{};
  std::string service_address{};  // the statistics service of the build; empty: none
  std::filesystem::path settings_path{};
  std::filesystem::path queue_path{};
  std::optional<StatisticsSettings> settings{};  // read at start; none when settings.json could not be read
  std::function<std::int64_t()> clock{};         // none: the system clock
};

// The state at start: the queue from its file (read once, here), not marked changed.
std::shared_ptr<AnalyticsState> open_analytics_state(AnalyticsSetup setup);

// The queue that the file holds; the empty queue when it is missing, cannot be read or breaks any rule. The
// file is left as it is.
Queue load_analytics_queue(const std::filesystem::path& path);

// Replaces the statistics copy of the settings with a record just loaded or saved, under the statistics lock.
void refresh_settings_copy(AnalyticsState& state, const StatisticsSettings& settings);

// Writes the queue when it changed since the last write. The text is taken under the statistics lock and
// written after it is released; a failed write is not reported and leaves the queue marked for the next call.
void save_analytics_queue(AnalyticsState& state);

}  // namespace glimbra::analytics
