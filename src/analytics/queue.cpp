/*
 * Writes and strictly reads the analytics-queue.json text and keeps QueueEntries' lookup index.
 * Each entry is identified by its exact file text up to the count, an envelope part then an event
 * part; push_back builds that text, hashes each part and maps their combined hash to the first
 * index holding it. find uses that map, confirms by comparing text and scans all entries on a
 * collision. serialize_queue writes each shared identity with its count, so a saved entry's text
 * is the very text lookups compare, and deserialize_queue adds entries back through push_back.
 */
#include "analytics/queue.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <limits>
#include <span>
#include <string_view>
#include <utility>

#include "analytics/json_text.h"
#include "stores/store_json.h"

namespace glimbra::analytics {

namespace {

// Deep enough for any props a page or a later version could put there; the parser stops beyond it.
constexpr std::size_t kMaxQueueDepth = 64;

void append_tier(std::string& out, Tier tier) { append_json_string(out, value_name(tier)); }

// Mixes the envelope hash into the event hash so the result depends on which hash is which; equal
// results still need holds to compare the texts.
std::size_t combined_hash(std::size_t envelope_hash, std::size_t event_hash) {
  return envelope_hash ^ (event_hash + 0x9e3779b97f4a7c15ULL + (envelope_hash << 6) + (envelope_hash >> 2));
}

void append_optional_string(std::string& out, const std::optional<std::string>& text) {
  if (text) {
    append_json_string(out, *text);
  } else {
    out += "null";
  }
}

// Each reader returns false when the value breaks its rule.

bool read_string(const Json& value, std::string& out) {
  if (!value.is_string()) return false;
  out = value.get<std::string>();
  return true;
}

bool read_i64(const Json& value, std::int64_t& out) {
  // Unsigned values above the int64 maximum are refused rather than wrapped; a floating-point
  // value such as 3.0 fails is_number_integer and is refused too.
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
    out = static_cast<std::int64_t>(number);
    return true;
  }
  if (!value.is_number_integer()) return false;
  out = value.get<std::int64_t>();
  return true;
}

// Null, or a value that `read` takes.
template <class T>
bool read_optional(const Json& value, std::optional<T>& out, bool (*read)(const Json&, T&)) {
  // On a failed read `out` keeps a partly set value, but the whole file is then refused.
  if (value.is_null()) return true;
  out.emplace();
  return read(value, *out);
}

bool read_u32(const Json& value, std::uint32_t& out) {
  std::int64_t number = 0;
  // The range is 0 to 4294967295: -1 or 4294967296 is refused instead of wrapping.
  if (!read_i64(value, number) || number < 0 || number > std::numeric_limits<std::uint32_t>::max()) return false;
  out = static_cast<std::uint32_t>(number);
  return true;
}

bool read_tier(const Json& value, Tier& out) {
  if (!value.is_string()) return false;
  const auto tier = value_from_name<Tier>(value.get_ref<const std::string&>());
  if (!tier) return false;
  out = *tier;
  return true;
}

// The props in byte order of their keys, whatever order the file gave them in.
bool read_props(const Json& value, Json& out) {
  if (!value.is_object()) return false;
  std::vector<std::pair<std::string, Json>> members;
  members.reserve(value.size());
  for (const auto& [key, item] : value.items()) members.emplace_back(key, item);
  // Sorted so a reloaded entry's props follow the ascending key order QueueEntry requires and so
  // keep the same identity text.
  std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  out = Json::object();
  for (auto& [key, item] : members) out[key] = std::move(item);
  return true;
}

// Reads the object's members with `member(key, value)`, which returns false for a value that breaks its
// rule and leaves unknown keys alone; then every name of `required` must have been met.
template <class Member>
bool read_object(const Json& value, std::initializer_list<std::string_view> required, Member member) {
  if (!value.is_object()) return false;
  for (const auto& [key, item] : value.items()) {
    // One bad value refuses the whole object; unknown keys pass through member unchecked.
    if (!member(key, item)) return false;
  }
  // Checked after all members, for presence only; a repeated required key is refused earlier by
  // the parser through refuses_repeated.
  return std::all_of(required.begin(), required.end(),
                     [&](std::string_view name) { return value.contains(std::string(name)); });
}

bool read_envelope(const Json& value, Envelope& out) {
  return read_object(value, {"tier", "app_version", "os", "locale"}, [&](const std::string& key, const Json& item) {
    if (key == "tier") return read_tier(item, out.tier);
    if (key == "app_version") return read_string(item, out.app_version);
    if (key == "os") return read_string(item, out.os);
    if (key == "locale") return read_string(item, out.locale);
    return true;
  });
}

bool read_entry(const Json& value, QueueEntry& out) {
  return read_object(value, {"envelope", "day", "name", "props", "count"},
                     [&](const std::string& key, const Json& item) {
                       if (key == "envelope") return read_envelope(item, out.envelope);
                       if (key == "day") return read_string(item, out.day);
                       if (key == "name") return read_string(item, out.name);
                       if (key == "props") return read_props(item, out.props);
                       if (key == "count") return read_u32(item, out.count);
                       return true;
                     });
}

bool read_outbox(const Json& value, std::optional<Outbox>& out) {
  // Null means no batch in flight; the outbox is built aside and stored only once it reads whole.
  if (value.is_null()) return true;
  Outbox outbox;
  if (!read_object(value, {"tier", "batch_id", "body"}, [&](const std::string& key, const Json& item) {
        if (key == "tier") return read_tier(item, outbox.tier);
        if (key == "batch_id") return read_string(item, outbox.batch_id);
        if (key == "body") return read_string(item, outbox.body);
        return true;
      })) {
    return false;
  }
  out = std::move(outbox);
  return true;
}

bool read_entries(const Json& value, QueueEntries& out) {
  if (!value.is_array()) return false;
  // Each entry goes through push_back, so texts and hashes come from the values read; two equal
  // entries are both kept and find returns the earlier.
  for (const Json& item : value) {
    QueueEntry entry;
    if (!read_entry(item, entry)) return false;
    out.push_back(std::move(entry));
  }
  return true;
}

bool is_one_of(std::string_view key, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), key) != names.end();
}

// A member the reader knows may not be given twice; any other key (a member it skips, or one of the props,
// whose keys are the event's own) keeps its last value.
bool refuses_repeated(std::span<const std::string_view> path, std::string_view key) {
  // Checked against the names of the enclosing members: none for the queue itself, entries inside
  // an entry, entries then envelope inside its envelope, outbox inside the outbox.
  if (path.empty()) {
    return is_one_of(key, {"entries", "outbox", "next_send_at", "failures", "aggregate_paused_until",
                           "usage_paused_until", "locale", "snapshot_day", "snapshot"});
  }
  if (path.size() == 1 && path[0] == "entries") return is_one_of(key, {"envelope", "day", "name", "props", "count"});
  if (path.size() == 2 && path[0] == "entries" && path[1] == "envelope") {
    return is_one_of(key, {"tier", "app_version", "os", "locale"});
  }
  if (path.size() == 1 && path[0] == "outbox") return is_one_of(key, {"tier", "batch_id", "body"});
  return false;
}

}  // namespace

void append_envelope_text(std::string& out, const Envelope& envelope) {
  // Opens the entry object and closes only the envelope, so the event text and then the count can
  // follow.
  out += R"({"envelope":{"tier":)";
  append_tier(out, envelope.tier);
  out += R"(,"app_version":)";
  append_json_string(out, envelope.app_version);
  out += R"(,"os":)";
  append_json_string(out, envelope.os);
  out += R"(,"locale":)";
  append_json_string(out, envelope.locale);
  out += '}';
}

void append_event_text(std::string& out, std::string_view day, std::string_view name, std::string_view props_text) {
  // Starts with a comma so it follows the envelope text directly; props_text is inserted as is and
  // must already be compact JSON in the required key order.
  out += R"(,"day":)";
  append_json_string(out, day);
  out += R"(,"name":)";
  append_json_string(out, name);
  out += R"(,"props":)";
  out += props_text;
}

// Hashes live only in memory and are never written to the file, so they need not agree between
// runs.
std::size_t text_hash(std::string_view text) { return std::hash<std::string_view>{}(text); }

void QueueEntries::push_back(QueueEntry entry) {
  std::string identity;
  append_envelope_text(identity, entry.envelope);
  const std::size_t envelope_size = identity.size();
  append_event_text(identity, entry.day, entry.name, compact_json_text(entry.props));
  const std::string_view text = identity;
  // Each part is hashed on its own so a lookup can hash an envelope text and an event text built
  // apart.
  const Key key{envelope_size, text_hash(text.substr(0, envelope_size)), text_hash(text.substr(envelope_size))};
  combined_.push_back(combined_hash(key.envelope_hash, key.event_hash));
  // try_emplace leaves an existing mapping alone, so the map keeps the earliest index for a hash,
  // as find promises.
  first_by_hash_.try_emplace(combined_.back(), items_.size());
  keys_.push_back(key);
  identities_.push_back(std::make_shared<const std::string>(std::move(identity)));
  items_.push_back(std::move(entry));
}

EntryKey QueueEntries::key(std::size_t index) const {
  const std::string_view text = *identities_[index];
  const Key& key = keys_[index];
  // Views into the shared identity text; they stay valid while that string lives.
  return {text.substr(0, key.envelope_size), key.envelope_hash, text.substr(key.envelope_size), key.event_hash};
}

bool QueueEntries::holds(std::size_t index, std::size_t combined, const EntryKey& key) const {
  // Cheap hash check first. Equal total size plus the prefix and suffix checks means the text is
  // exactly envelope followed by event: for envelope "ab" and event "c", text "abc" holds while
  // "abxc" fails on size.
  if (combined_[index] != combined) return false;
  const std::string_view text = *identities_[index];
  return text.size() == key.envelope.size() + key.event.size() && text.starts_with(key.envelope) &&
         text.ends_with(key.event);
}

std::optional<std::size_t> QueueEntries::find(const EntryKey& key) const {
  const std::size_t combined = combined_hash(key.envelope_hash, key.event_hash);
  const auto first = first_by_hash_.find(combined);
  if (first == first_by_hash_.end()) return std::nullopt;
  if (holds(first->second, combined, key)) return first->second;
  // Two different entries with one hash: look at every entry.
  for (std::size_t i = 0; i < combined_.size(); ++i) {
    if (holds(i, combined, key)) return i;
  }
  return std::nullopt;
}

void QueueEntries::index_all() {
  // Called after take_if has shifted entries down; rebuilt in order so each hash again maps to its
  // earliest index.
  first_by_hash_.clear();
  for (std::size_t i = 0; i < combined_.size(); ++i) first_by_hash_.try_emplace(combined_[i], i);
}

std::int64_t& paused_until(Queue& queue, Tier tier) {
  return tier == Tier::Usage ? queue.usage_paused_until : queue.aggregate_paused_until;
}

void drop_tier_entries(Queue& queue, Tier tier) {
  queue.entries.take_if([tier](const QueueEntry& entry) { return entry.envelope.tier == tier; });
  if (queue.outbox && queue.outbox->tier == tier) queue.outbox.reset();
}

QueueSnapshot snapshot_queue(const Queue& queue) {
  QueueSnapshot snapshot;
  snapshot.entries.reserve(queue.entries.size());
  for (std::size_t i = 0; i < queue.entries.size(); ++i) {
    snapshot.entries.emplace_back(queue.entries.shared_identity(i), queue.entries[i].count);
  }
  Queue& others = snapshot.others;
  others.outbox = queue.outbox;
  others.next_send_at = queue.next_send_at;
  others.failures = queue.failures;
  others.aggregate_paused_until = queue.aggregate_paused_until;
  others.usage_paused_until = queue.usage_paused_until;
  others.locale = queue.locale;
  others.snapshot_day = queue.snapshot_day;
  others.snapshot = queue.snapshot;
  return snapshot;
}

std::string serialize_queue(const QueueSnapshot& snapshot) {
  const Queue& queue = snapshot.others;
  // A reservation only: 512 for the fixed members, twice the body for escaping, and 24 per entry,
  // enough for ,"count": (9 bytes), up to 10 digits, the closing brace and a comma. Longer text
  // still grows the string.
  std::size_t size = 512 + (queue.outbox ? queue.outbox->body.size() * 2 : 0);
  for (const auto& [identity, count] : snapshot.entries) size += identity->size() + 24;
  std::string text;
  text.reserve(size);
  text += R"({"entries":[)";
  for (const auto& [identity, count] : snapshot.entries) {
    // Only before the first entry does the text end with '['; each identity ends in its props'
    // closing brace.
    if (text.back() != '[') text += ',';
    text += *identity;
    text += R"(,"count":)";
    text += std::to_string(count);
    text += '}';
  }
  text += R"(],"outbox":)";
  if (queue.outbox) {
    text += R"({"tier":)";
    append_tier(text, queue.outbox->tier);
    text += R"(,"batch_id":)";
    append_json_string(text, queue.outbox->batch_id);
    text += R"(,"body":)";
    append_json_string(text, queue.outbox->body);
    text += '}';
  } else {
    text += "null";
  }
  text += R"(,"next_send_at":)" + std::to_string(queue.next_send_at);
  text += R"(,"failures":)" + std::to_string(queue.failures);
  text += R"(,"aggregate_paused_until":)" + std::to_string(queue.aggregate_paused_until);
  text += R"(,"usage_paused_until":)" + std::to_string(queue.usage_paused_until);
  text += R"(,"locale":)";
  append_optional_string(text, queue.locale);
  text += R"(,"snapshot_day":)";
  text += queue.snapshot_day ? std::to_string(*queue.snapshot_day) : "null";
  text += R"(,"snapshot":)";
  append_optional_string(text, queue.snapshot);
  text += '}';
  return text;
}

std::string serialize_queue(const Queue& queue) { return serialize_queue(snapshot_queue(queue)); }

std::optional<Queue> deserialize_queue(std::string_view text) {
  if (text.size() > kMaxQueueFileBytes) return std::nullopt;
  // Empty text, an array or a scalar at the top is refused before any parsing is done.
  const std::size_t first = text.find_first_not_of(" \t\n\r");
  if (first == std::string_view::npos || text[first] != '{') return std::nullopt;
  // Nesting beyond kMaxQueueDepth or a repeated key that refuses_repeated names makes the parse
  // fail.
  const auto json =
      parse_store_json(text, StoreJsonLimits{.max_depth = kMaxQueueDepth, .repeated_key = refuses_repeated});
  if (!json) return std::nullopt;
  Queue queue;
  // No top-level member is required: missing ones keep the Queue defaults, so "{}" reads as the
  // empty queue.
  const bool ok = read_object(*json, {}, [&](const std::string& key, const Json& item) {
    if (key == "entries") return read_entries(item, queue.entries);
    if (key == "outbox") return read_outbox(item, queue.outbox);
    if (key == "next_send_at") return read_i64(item, queue.next_send_at);
    if (key == "failures") return read_u32(item, queue.failures);
    if (key == "aggregate_paused_until") return read_i64(item, queue.aggregate_paused_until);
    if (key == "usage_paused_until") return read_i64(item, queue.usage_paused_until);
    if (key == "locale") return read_optional(item, queue.locale, read_string);
    if (key == "snapshot_day") return read_optional(item, queue.snapshot_day, read_i64);
    if (key == "snapshot") return read_optional(item, queue.snapshot, read_string);
    return true;
  });
  if (!ok) return std::nullopt;
  return queue;
}

}  // namespace glimbra::analytics
