// Delivery of the statistics: the sender's tick (saving the queue, forget requests, the state snapshot, the
// prune, consent's tier drops and one batch of at most 200 entries), the request itself and the sender thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "analytics/analytics_state.h"
#include "analytics/reply.h"
#include "analytics/snapshot.h"
#include "platform/https_post.h"

namespace glimbra::analytics {

inline constexpr std::int64_t kTickSeconds = 30;
inline constexpr std::int64_t kFullTickSeconds = 900;
inline constexpr std::size_t kMaxBatchEntries = 200;
// Entries older than this many days are not sent.
inline constexpr std::int64_t kMaxEntryAgeDays = 7;

// What a full tick needs from the rest of the program.
struct SenderServices {
  platform::HttpsPostOptions http{};
  SnapshotGatherer gather_snapshot{};
};

// A new random version 4 UUID: 36 characters of lower-case hexadecimal in the 8-4-4-4-12 form.
std::string new_uuid_v4();

// {"action":"forget","install_id":...,"schema":1}.
std::string forget_request_body(std::string_view install_id);

// One POST of `body` to `endpoint`: a transport failure, or the status, the first Retry-After header read as
// seconds, and the body.
BatchReply post_analytics_batch(const std::string& endpoint, std::string_view body,
                                const platform::HttpsPostOptions& options);

// One tick at time `now` (seconds since 1970). Before the next full tick it only saves a changed queue; a
// full tick (at most once every 900 s) also asks the service to forget the install ids left pending, records
// the state snapshot when due, prunes entries older than a week, drops the tiers that consent no longer
// allows and, when the back-off allows, sends one batch: the outbox again, byte for byte, or a new one that
// is saved as the outbox before it goes out. No lock is held during a request. Nothing leaves without an
// https endpoint.
void analytics_tick(AnalyticsState& state, std::int64_t now, const SenderServices& services);

// The "statistics" thread: a tick every 30 s (the first 30 s after the start) until it is destroyed.
class StatisticsSender {
 public:
  // Throws std::system_error when the thread cannot be created.
  StatisticsSender(std::shared_ptr<AnalyticsState> state, SenderServices services);
  // Lets a tick under way finish, then ends the thread.
  ~StatisticsSender();
  StatisticsSender(const StatisticsSender&) = delete;
  StatisticsSender& operator=(const StatisticsSender&) = delete;

 private:
  void loop();

  std::shared_ptr<AnalyticsState> state_;
  SenderServices services_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace glimbra::analytics
