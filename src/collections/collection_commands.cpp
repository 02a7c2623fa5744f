/*
 * Carries out the page's Collection commands on a CollectionsStore: listing, creating, updating
 * and deleting. Create, update and delete hand a closure to edit_collections, which runs it on a
 * copy of the list; a CollectionError returned from the closure ends the edit, and fail turns it
 * into a failed result after recording an error_shown statistics event. The name check and the new
 * id run inside that closure against the list being edited, so they see the same list that gets
 * written. A successful edit records its own statistics event only after the store has accepted
 * the change.
 */
#include "collections/collection_commands.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>

#include "base/clock.h"
#include "metadata/capture_metadata.h"
#include "text/text_limits.h"
#include "text/text_trim.h"
#include "text/unicode_case.h"

namespace glimbra {

namespace {

// Process-wide and atomic, so ids built in the same nanosecond by different threads still differ
// in their first half.
std::atomic<std::uint64_t> collection_id_counter{0};

// 128 bits hold the nanosecond count without narrowing; a clock before 1970 gives 0.
unsigned __int128 nanoseconds_since_1970() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  return nanos < 0 ? 0 : static_cast<unsigned __int128>(nanos);
}

// Always 16 digits, zero-padded, most significant first: 0xAB gives "00000000000000ab".
std::string hex_digits(std::uint64_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(16, '0');
  for (int i = 15; i >= 0; --i, value >>= 4) out[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
  return out;
}

bool has_id(const std::vector<Collection>& collections, const std::string& id) {
  return std::any_of(collections.begin(), collections.end(), [&](const Collection& c) { return c.id == id; });
}

// Every failed collection command records the same error event before it returns the message text.
CommandResult fail(const StatisticsRecorder& record, const CollectionError& error) {
  record_statistics(record, error_shown_event("organise", "collection_failed"));
  return CommandResult::failure(collection_error_text(error));
}

}  // namespace

std::variant<std::string, CollectionError> check_collection_name(const std::vector<Collection>& collections,
                                                                 const std::string& name,
                                                                 const std::optional<std::string>& excluded_id) {
  // All checks and the stored name use the trimmed text: "  Trips " is kept as "Trips".
  const std::string trimmed(trim_white_space(name));
  if (trimmed.empty()) return CollectionError::empty_name();
  // The length limit applies after trimming, so surrounding white space never counts against it.
  if (exceeds_characters(trimmed, kMaxNameCharacters)) return CollectionError::name_too_long();
  const std::string lowered = unicode::to_lower_words(trimmed);
  for (const Collection& collection : collections) {
    // Skipping excluded_id lets a rename keep its own name or change only its case, such as
    // "trips" to "Trips", without clashing with itself.
    if (excluded_id && collection.id == *excluded_id) continue;
    // Every other name is lowered on each call, so one check lowers each collection's name once.
    if (unicode::to_lower_words(collection.name) == lowered) return CollectionError::name_taken(trimmed);
  }
  return trimmed;
}

std::string new_collection_id(const std::vector<Collection>& collections) {
  // Loops only when the built id already appears in the list; each pass takes a fresh counter
  // value, so the next id differs.
  for (;;) {
    const unsigned __int128 nanos = nanoseconds_since_1970();
    const std::uint64_t count = collection_id_counter.fetch_add(1);
    const auto process = static_cast<std::uint64_t>(static_cast<std::uint32_t>(getpid()));
    const auto low = static_cast<std::uint64_t>(nanos);
    // The low 64 bits of the nanosecond count make the second half; the high bits, the process id
    // moved into the upper 32 bits, and the counter are XORed into the first.
    const auto high = static_cast<std::uint64_t>(nanos >> 64) ^ (process << 32) ^ count;
    // "c" plus 16 plus 16 digits gives 33 characters.
    std::string id = "c" + hex_digits(high) + hex_digits(low);
    if (!has_id(collections, id)) return id;
  }
}

CommandResult collections_all(CollectionsStore& store) {
  Json reply = Json::array();
  // The snapshot keeps the stored name order, so the reply lists collections by name.
  for (const Collection& collection : collections_snapshot(store)) reply.push_back(serialize_collection(collection));
  return CommandResult::success(std::move(reply));
}

CommandResult collection_create(CollectionsStore& store, const StatisticsRecorder& record,
                                const CollectionLook& look_asked, bool with_captures) {
  const std::string& name = look_asked.name;
  const std::string& icon = look_asked.icon;
  const std::string& color = look_asked.color;
  Collection created;
  // created is filled inside the closure and read after it; when the closure fails it is never
  // used.
  const auto failure = edit_collections(store, [&](std::vector<Collection>& list) -> std::optional<CollectionError> {
    auto checked = check_collection_name(list, name, std::nullopt);
    if (auto* error = std::get_if<CollectionError>(&checked)) return *error;
    const ProjectAppearance look = normalize_appearance_name({icon, color});
    created.id = new_collection_id(list);
    created.createdAt = unix_time_millis();
    created.name = std::move(std::get<std::string>(checked));
    created.icon = look.icon;
    created.color = look.color;
    // Appended at the end; edit_collections sorts the list by name afterwards.
    list.push_back(created);
    return std::nullopt;
  });
  if (failure) return fail(record, *failure);
  // with_captures only feeds the statistics event; the collection is created with no members here.
  record_statistics(record, statistics_event("collection_created", {{"with_captures", with_captures}}));
  return CommandResult::success(serialize_collection(created));
}

CommandResult collection_update(CollectionsStore& store, const StatisticsRecorder& record, const std::string& id,
                                const CollectionLook& look_asked) {
  const std::string& name = look_asked.name;
  const std::string& icon = look_asked.icon;
  const std::string& color = look_asked.color;
  bool renamed = false;
  bool restyled = false;
  // The list before the edit decides what changed for statistics; an id that is absent leaves both
  // flags false, and the edit then fails with not_found.
  for (const Collection& collection : collections_snapshot(store)) {
    if (collection.id != id) continue;
    // Compares the trimmed request with the stored name, so a change of case alone counts as
    // renamed.
    renamed = trim_white_space(name) != collection.name;
    // Compares the icon and colour as requested, before normalisation, with the stored values.
    restyled = icon != collection.icon || color != collection.color;
    break;
  }

  const auto failure = edit_collections(store, [&](std::vector<Collection>& list) -> std::optional<CollectionError> {
    // Excluding this id keeps an unchanged name from clashing with itself.
    auto checked = check_collection_name(list, name, id);
    if (auto* error = std::get_if<CollectionError>(&checked)) return *error;
    const auto found = std::find_if(list.begin(), list.end(), [&](const Collection& c) { return c.id == id; });
    // The name is checked first, so for an absent id whose requested name clashes, the error is
    // name_taken.
    if (found == list.end()) return CollectionError::not_found();
    const ProjectAppearance look = normalize_appearance_name({icon, color});
    found->name = std::move(std::get<std::string>(checked));
    found->icon = look.icon;
    found->color = look.color;
    return std::nullopt;
  });
  if (failure) return fail(record, *failure);
  // An update that changes nothing still succeeds but records no event.
  if (renamed || restyled) {
    // Both flags give "both", otherwise "renamed" or "appearance" after the one that is set.
    const char* change = renamed && restyled ? "both" : renamed ? "renamed" : "appearance";
    record_statistics(record, statistics_event("collection_updated", {{"change", change}}));
  }
  return CommandResult::success(nullptr);
}

CommandResult collection_delete(CollectionsStore& store, const StatisticsRecorder& record, const std::string& id) {
  const auto failure = edit_collections(store, [&](std::vector<Collection>& list) -> std::optional<CollectionError> {
    // erase_if returns how many were removed; zero means the id was absent and the list is
    // unchanged.
    if (std::erase_if(list, [&](const Collection& c) { return c.id == id; }) == 0) return CollectionError::not_found();
    return std::nullopt;
  });
  if (failure) return fail(record, *failure);
  record_statistics(record, statistics_event("collection_deleted"));
  return CommandResult::success(nullptr);
}

}  // namespace glimbra
