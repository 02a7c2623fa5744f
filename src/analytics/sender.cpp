/*
 * Runs the sending side of statistics. A background thread calls analytics_tick every
 * kTickSeconds, and a full tick sends pending forget requests, records the state snapshot, prunes
 * and drops refused entries, and posts one batch. The batch is built into queue.outbox and saved
 * before it is posted, so a retry resends the same bytes and batch id. State is read and changed
 * under state.mutex in short sections, each HTTPS post happens with the lock released, and a reply
 * is applied only if the outbox still holds the batch id that was sent.
 */
#include "analytics/sender.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "analytics/consent.h"
#include "analytics/day.h"
#include "platform/random.h"
#include "platform/threads.h"
#include "settings/settings_file.h"
#include "stores/store_json.h"

namespace glimbra::analytics {

namespace {

// Only the service's acceptance settles an id: any other answer keeps it for a later full tick.
bool forget_settled(const BatchReply& reply) { return !reply.failed && reply.status == 202; }

// Takes the forgotten id off the pending list in settings.json and refreshes the statistics copy; a file that
// cannot be read or written keeps the id for a later tick.
void settle_forget(AnalyticsState& state, const std::string& install_id) {
  const auto settings_lock = lock_settings_file();
  SettingsRead read = load_settings(state.settings_path);
  if (!read.settings) return;
  auto& pending = read.settings->statistics.analytics_forget_pending;
  const auto kept = std::remove(pending.begin(), pending.end(), install_id);
  const bool removed = kept != pending.end();
  pending.erase(kept, pending.end());
  // When nothing was removed, or the save fails, the statistics copy is refreshed from what was
  // read; after a successful save it returns without refreshing here.
  if (removed && save_settings(state.settings_path, *read.settings)) return;
  refresh_settings_copy(state, read.settings->statistics);
}

// Forget requests go only to an https service: an install id never travels in the clear.
void send_forget_requests(AnalyticsState& state, const std::vector<std::string>& ids,
                          const platform::HttpsPostOptions& options) {
  for (const std::string& id : ids) {
    const BatchReply reply = post_analytics_batch(*state.endpoint, forget_request_body(id), options);
    // The first unsettled id stops the loop, so the ids after it also wait for the next full tick.
    if (!forget_settled(reply)) return;
    settle_forget(state, id);
  }
}

void prune_old_entries(Queue& queue, std::int64_t today) {
  // For example, today 20000 gives an oldest day of 19993: an entry of day 19992, or one whose day
  // does not parse, is taken out, while 19993 is kept.
  queue.entries.take_if([oldest = today - kMaxEntryAgeDays](const QueueEntry& entry) {
    const auto day = parse_day(entry.day);
    return !day || *day < oldest;
  });
}

void drop_refused_tiers(Queue& queue, const StatisticsSettings& settings) {
  if (!settings.stats_notice_seen || !aggregate_allowed(settings)) drop_tier_entries(queue, Tier::Aggregate);
  if (!usage_granted(settings)) drop_tier_entries(queue, Tier::Usage);
}

Json batch_body(const Envelope& envelope, const std::string& batch_id, const std::vector<QueueEntry>& entries,
                const std::optional<std::string>& install_id) {
  Json events = Json::array();
  for (const QueueEntry& entry : entries) {
    events.push_back({{"count", entry.count}, {"day", entry.day}, {"name", entry.name}, {"props", entry.props}});
  }
  Json body = Json::object();
  body["app"] = "glimbra_pro";
  body["app_version"] = envelope.app_version;
  body["batch_id"] = batch_id;
  body["events"] = std::move(events);
  if (install_id) body["install_id"] = *install_id;
  body["locale"] = envelope.locale;
  body["os"] = envelope.os;
  body["platform"] = "linux";
  body["schema"] = 1;
  body["tier"] = value_name(envelope.tier);
  return body;
}

// The install id a usage outbox was formed under; none for any other body.
std::optional<std::string> outbox_install_id(const Outbox& outbox) {
  // The parse runs without exceptions; a body that does not parse yields a value that is not an
  // object.
  const Json body = Json::parse(outbox.body, nullptr, false);
  if (!body.is_object()) return std::nullopt;
  const auto id = body.find("install_id");
  if (id == body.end() || !id->is_string()) return std::nullopt;
  return id->get<std::string>();
}

// Moves the oldest entry's tier and envelope, with up to 200 entries that share them, into a new outbox. A
// usage batch without an install id is discarded instead. Called under the statistics lock.
void form_batch(Queue& queue, const std::optional<std::string>& install_id) {
  // The queue must not be empty; analytics_tick checks this before calling.
  const Envelope reference = queue.entries[0].envelope;
  std::size_t taken = 0;
  std::vector<QueueEntry> batch = queue.entries.take_if([&](const QueueEntry& entry) {
    // After 200 are taken, further matching entries stay queued for a later batch, as do entries
    // with a different envelope wherever they sit.
    if (taken == kMaxBatchEntries || !(entry.envelope == reference)) return false;
    ++taken;
    return true;
  });
  const bool usage = reference.tier == Tier::Usage;
  // The taken entries have already left the queue, so returning here discards them and leaves no
  // outbox.
  if (usage && !install_id) return;
  std::string batch_id = new_uuid_v4();
  std::string body = compact_json_text(batch_body(reference, batch_id, batch, usage ? install_id : std::nullopt));
  queue.outbox = Outbox{reference.tier, std::move(batch_id), std::move(body)};
}

}  // namespace

std::string new_uuid_v4() {
  std::string hex = platform::random_hex_token(16);
  constexpr char kDigits[] = "0123456789abcdef";
  // This sets the version digit to 4 and the 17th digit's top bits to binary 10; for example, a
  // random '3' becomes 'b' (3 & 3 = 3, then | 8 = 11). It expects lower-case hex digits from
  // random_hex_token.
  hex[12] = '4';
  const auto variant = static_cast<unsigned>(hex[16] <= '9' ? hex[16] - '0' : hex[16] - 'a' + 10);
  hex[16] = kDigits[(variant & 0x3u) | 0x8u];
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
         hex.substr(20);
}

std::string forget_request_body(std::string_view install_id) {
  return compact_json_text(Json{{"action", "forget"}, {"install_id", install_id}, {"schema", 1}});
}

BatchReply post_analytics_batch(const std::string& endpoint, std::string_view body,
                                const platform::HttpsPostOptions& options) {
  std::optional<platform::HttpsPostReply> reply = platform::https_post_json(endpoint, body, options);
  BatchReply batch;
  if (!reply) {
    batch.failed = true;
    return batch;
  }
  // The status is clamped to 0..65535 so the narrowing cast cannot wrap.
  batch.status = static_cast<std::uint16_t>(std::clamp<long>(reply->status, 0, 65535));
  if (reply->retry_after) batch.retry_after = parse_retry_after(*reply->retry_after);
  batch.body = std::move(reply->body);
  return batch;
}

void analytics_tick(AnalyticsState& state, std::int64_t now, const SenderServices& services) {
  bool full = false;
  std::vector<std::string> forget;
  {
    std::lock_guard lock(state.mutex);
    // The forget list is copied under the lock so the requests can go out after the lock is
    // released.
    if (now >= state.next_full_tick_at) {
      full = true;
      state.next_full_tick_at = saturating_add(now, kFullTickSeconds);
      forget = state.settings.analytics_forget_pending;
    }
  }
  // Between full ticks, or without statistics, only the queue is saved.
  if (!full || !state.available) return save_analytics_queue(state);
  send_forget_requests(state, forget, services.http);
  state_snapshot_step(state, now, services.gather_snapshot);

  std::optional<Outbox> sending;
  {
    std::lock_guard lock(state.mutex);
    Queue& queue = state.queue;
    prune_old_entries(queue, day_of_time(now));
    if (state.settings_loaded) {
      drop_refused_tiers(queue, state.settings);
      if (now >= queue.next_send_at) {
        const std::optional<std::string> install_id =
            usage_granted(state.settings) ? state.settings.analytics_install_id : std::nullopt;
        // A usage batch formed under an id that has since been replaced is never sent under the new one.
        if (queue.outbox && queue.outbox->tier == Tier::Usage && outbox_install_id(*queue.outbox) != install_id) {
          queue.outbox.reset();
        }
        // An existing outbox is resent as it is; a new batch is formed only when none is pending.
        if (!queue.outbox && !queue.entries.empty()) form_batch(queue, install_id);
        sending = queue.outbox;
        // The queue is marked changed so the outbox is saved before the request below goes out.
        state.queue_dirty = true;
      }
    }
  }
  save_analytics_queue(state);
  if (!sending) return;

  const BatchReply reply = post_analytics_batch(*state.endpoint, sending->body, services.http);
  {
    std::lock_guard lock(state.mutex);
    // A reply is ignored when the outbox was reset or replaced during the request.
    if (state.queue.outbox && state.queue.outbox->batch_id == sending->batch_id) {
      apply_analytics_reply(state.queue, reply, now);
      state.queue_dirty = true;
    }
  }
  save_analytics_queue(state);
}

StatisticsSender::StatisticsSender(std::shared_ptr<AnalyticsState> state, SenderServices services)
    : state_(std::move(state)), services_(std::move(services)) {
  thread_ = platform::spawn_named_thread("statistics", [this] { loop(); });
}

StatisticsSender::~StatisticsSender() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  // The join waits for any tick in progress, since loop checks stopping_ only between ticks.
  thread_.join();
}

void StatisticsSender::loop() {
  std::unique_lock lock(mutex_);
  // wait_for returns true once stopping_ is set, which ends the loop. A timeout runs one tick with
  // mutex_ released, so the destructor can set stopping_ in the meantime.
  while (!wake_.wait_for(lock, std::chrono::seconds(kTickSeconds), [this] { return stopping_; })) {
    lock.unlock();
    analytics_tick(*state_, std::max<std::int64_t>(state_->clock(), 0), services_);
    lock.lock();
  }
}

}  // namespace glimbra::analytics
