// The statistics queue: the aggregated entries not yet delivered, the batch in flight and the sending timers,
// with the compact text of analytics-queue.json and its strict reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "analytics/events.h"
#include "base/json.h"

namespace glimbra::analytics {

// Recording keeps at most this many entries, each counted up to kMaxEntryCount.
inline constexpr std::size_t kMaxQueueEntries = 500;
inline constexpr std::uint32_t kMaxEntryCount = 10000;
// A queue file above this size is not read: the writer never comes near it.
inline constexpr std::size_t kMaxQueueFileBytes = 8 * 1024 * 1024;

// What a batch states once for all its events.
struct Envelope {
  Tier tier = Tier::Aggregate;
  std::string app_version;
  std::string os;
  std::string locale;
  bool operator==(const Envelope&) const = default;
};

// One aggregated line: an event name with its props, counted per day and envelope.
struct QueueEntry {
  Envelope envelope;
  std::string day;  // YYYY-MM-DD, UTC
  std::string name;
  Json props = Json::object();  // members in ascending byte order of their keys
  std::uint32_t count = 0;
  bool operator==(const QueueEntry&) const = default;
};

// The text of an entry in the queue file up to its count, in two parts: the envelope text
// {"envelope":{...}} and the event text ,"day":...,"name":...,"props":{...}. Two entries are the same event
// exactly when both parts are equal.
void append_envelope_text(std::string& out, const Envelope& envelope);
void append_event_text(std::string& out, std::string_view day, std::string_view name, std::string_view props_text);
std::size_t text_hash(std::string_view text);

// An entry's identity as a lookup takes it: the two texts, each with its text_hash.
struct EntryKey {
  std::string_view envelope;
  std::size_t envelope_hash = 0;
  std::string_view event;
  std::size_t event_hash = 0;
};

// The entries, oldest first. Entries are added and taken out whole and only their count changes in place,
// so each keeps the text that identifies it, and an event is looked up by the hash of that text.
class QueueEntries {
 public:
  using const_iterator = std::vector<QueueEntry>::const_iterator;

  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  const QueueEntry& operator[](std::size_t index) const { return items_[index]; }
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }

  void push_back(QueueEntry entry);
  void set_count(std::size_t index, std::uint32_t count) { items_[index].count = count; }

  // The index of the first entry with this identity.
  std::optional<std::size_t> find(const EntryKey& key) const;
  // The entry's text in the queue file without its count: both identity texts, one after the other.
  const std::string& identity(std::size_t index) const { return *identities_[index]; }
  // The same text, shared: it never changes once the entry is made.
  const std::shared_ptr<const std::string>& shared_identity(std::size_t index) const { return identities_[index]; }
  // The entry's own key, pointing into identity(index).
  EntryKey key(std::size_t index) const;

  // Moves out, in their order, the entries for which take(entry) is true (called once per entry, in order);
  // the others keep theirs.
  template <class Take>
  std::vector<QueueEntry> take_if(Take take) {
    std::vector<QueueEntry> taken;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < items_.size(); ++i) {
      if (take(std::as_const(items_[i]))) {
        taken.push_back(std::move(items_[i]));
        continue;
      }
      if (kept != i) {
        items_[kept] = std::move(items_[i]);
        combined_[kept] = combined_[i];
        keys_[kept] = keys_[i];
        identities_[kept] = std::move(identities_[i]);
      }
      ++kept;
    }
    items_.resize(kept);
    combined_.resize(kept);
    keys_.resize(kept);
    identities_.resize(kept);
    if (!taken.empty()) index_all();
    return taken;
  }

  bool operator==(const QueueEntries& other) const { return items_ == other.items_; }

 private:
  bool holds(std::size_t index, std::size_t combined, const EntryKey& key) const;
  void index_all();

  struct Key {
    std::size_t envelope_size;  // where the event text starts in the identity
    std::size_t envelope_hash;
    std::size_t event_hash;
  };

  std::vector<QueueEntry> items_;
  std::vector<std::size_t> combined_;  // of each entry's two hashes
  std::vector<Key> keys_;
  std::vector<std::shared_ptr<const std::string>> identities_;
  // Each combined hash to the first entry that has it.
  std::unordered_map<std::size_t, std::size_t> first_by_hash_;
};

// The batch that was formed and has not been settled by a reply.
struct Outbox {
  Tier tier = Tier::Aggregate;
  std::string batch_id;
  std::string body;  // the request body exactly as sent
  bool operator==(const Outbox&) const = default;
};

// The content of analytics-queue.json; the defaults are the empty queue.
struct Queue {
  QueueEntries entries;
  std::optional<Outbox> outbox;
  std::int64_t next_send_at = 0;  // seconds since 1970; no batch is sent before
  std::uint32_t failures = 0;     // failed sends in a row
  std::int64_t aggregate_paused_until = 0;
  std::int64_t usage_paused_until = 0;
  std::optional<std::string> locale;         // the last statistics language code the window reported
  std::optional<std::int64_t> snapshot_day;  // day number of the last recorded state_snapshot
  std::optional<std::string> snapshot;       // its text
  bool operator==(const Queue&) const = default;
};

// The time before which the tier records nothing.
std::int64_t& paused_until(Queue& queue, Tier tier);

// Removes the tier's entries, keeping the order of the others, and its outbox. Does not mark the queue
// changed; the caller holds the statistics lock and decides.
void drop_tier_entries(Queue& queue, Tier tier);

// The queue as its file is written from: each entry as its identity text (shared with the queue, not copied)
// and its count, and the other members. Taken under the statistics lock at little cost, so that the text is
// written after the lock is released.
struct QueueSnapshot {
  std::vector<std::pair<std::shared_ptr<const std::string>, std::uint32_t>> entries;
  Queue others;  // every member but the entries
};
QueueSnapshot snapshot_queue(const Queue& queue);

// The file's text: compact, members in record order, no version key.
std::string serialize_queue(const QueueSnapshot& snapshot);
std::string serialize_queue(const Queue& queue);

// The queue that the file's text (a leading byte-order mark already dropped) holds, or none when any rule
// breaks: one JSON object and only white space after it; a member of the queue, an entry, an envelope or the
// outbox given twice; a required member missing; a value of the wrong type or range. Unknown members are
// skipped, and a key repeated among them or among an entry's props keeps its last value. The entries are taken
// as they stand, more than kMaxQueueEntries or counts above kMaxEntryCount included: the recording's limits
// apply to what it records, and the file's size bounds what a load costs.
std::optional<Queue> deserialize_queue(std::string_view text);

}  // namespace glimbra::analytics
