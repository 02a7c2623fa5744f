/*
 * Carries out the page's commands on capture records: listing every record the page may see,
 * storing one record, and storing many at once. Each write checks the id and the text sizes first,
 * reads the old favourite state, then stores through metadata_set_one. A failed store records a
 * metadata_save_failed statistic and returns the store's error. A favourite change is recorded as
 * a capture_organised statistic only when `via` gives a method that parse_analytics_method
 * accepts. read_metadata_entries turns a JSON list of [id, record] pairs into the entries
 * metadata_set_many takes, and stops at the first problem.
 */
#include "metadata/metadata_commands.h"

#include <utility>
#include <vector>

#include "ipc/args.h"
#include "text/text_limits.h"

namespace glimbra {

namespace {

constexpr const char* kNotACapture = "Not a capture.";
constexpr const char* kTagTooLong = "Please enter a shorter tag (at most 255 characters).";
constexpr const char* kNotesTooLong = "Please shorten the notes: they can hold at most 64 KB of text.";
constexpr const char* kSourceTooLong = "Please enter a shorter source address (at most 8 KB).";

// What no person types: a record holding such a text is refused whole.
std::optional<const char*> oversized_text(const CaptureMetadata& record) {
  // Tags are measured in characters through exceeds_characters, while notes and the source address
  // are measured in bytes. The first text found too long picks the message: tags, then notes, then
  // the source.
  for (const std::string& tag : record.tags) {
    if (exceeds_characters(tag, kMaxNameCharacters)) return kTagTooLong;
  }
  if (record.notes.size() > kMaxNotesBytes) return kNotesTooLong;
  if (record.sourceURL.size() > kMaxSourceAddressBytes) return kSourceTooLong;
  return std::nullopt;
}

Json metadata_save_failed() { return error_shown_event("library", "metadata_save_failed"); }

Json organised(const char* action, const std::string& via) {
  return statistics_event("capture_organised", {{"action", action}, {"via", via}});
}

}  // namespace

bool is_capture_id(std::string_view id) {
  // Only ASCII letters and digits pass, so an id never holds a separator, a dot or a byte outside
  // ASCII. For example, "ab12" passes, while "ab-12" and any 65-character id fail.
  if (id.empty() || id.size() > 64) return false;
  for (char c : id) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    const bool digit = c >= '0' && c <= '9';
    if (!letter && !digit) return false;
  }
  return true;
}

std::optional<MetadataEntries> read_metadata_entries(const Json& value, std::string& error) {
  if (!value.is_array()) {
    error = json_type_mismatch(value, "a sequence");
    return std::nullopt;
  }
  MetadataEntries entries;
  entries.reserve(value.size());
  for (const Json& pair : value) {
    if (!pair.is_array()) {
      error = json_type_mismatch(pair, "a tuple of size 2");
      return std::nullopt;
    }
    // For example, ["abc"] fails with "invalid length 1, expected a tuple of size 2".
    if (pair.size() != 2) {
      error = "invalid length " + std::to_string(pair.size()) + ", expected a tuple of size 2";
      return std::nullopt;
    }
    if (!pair[0].is_string()) {
      error = json_type_mismatch(pair[0], "a string");
      return std::nullopt;
    }
    // One record that does not read refuses the whole list, with `error` as parse_capture_metadata
    // set it. Ids are not checked here: metadata_set_many skips those that are not capture ids.
    std::optional<CaptureMetadata> record = parse_capture_metadata(pair[1], error);
    if (!record) return std::nullopt;
    entries.emplace_back(pair[0].get<std::string>(), std::move(*record));
  }
  return entries;
}

CommandResult metadata_all(MetadataStore& store) {
  Json reply = Json::object();
  // Entries are appended to the object's container without a lookup per key. The ids come from a
  // map keyed by id, so none repeats.
  auto& entries = reply.get_ref<Json::object_t&>();
  const CaptureRecords records = metadata_all_records(store);
  entries.reserve(records.size());
  for (const auto& [id, record] : records) {
    // A record that only keeps its capture's place is the program's own, not one the page shows.
    if (!is_bare_record(record)) entries.Container::emplace_back(id, serialize_capture_metadata(record));
  }
  return CommandResult::success(std::move(reply));
}

CommandResult metadata_set(MetadataStore& store, const StatisticsRecorder& record, const std::string& id,
                           CaptureMetadata metadata, const std::optional<std::string>& via) {
  if (!is_capture_id(id)) return CommandResult::failure(kNotACapture);
  if (const auto problem = oversized_text(metadata)) return CommandResult::failure(*problem);
  // The old state is read before the store, so only a real change counts; setting a favourite that
  // already was one records nothing.
  const bool was_favorite = metadata_get(store, id).isFavorite;
  MetadataSetOutcome outcome = metadata_set_one(store, id, std::move(metadata));
  if (!outcome.stored) {
    record_statistics(record, metadata_save_failed());
    return CommandResult::failure(std::move(outcome.error));
  }
  // Nothing is recorded when `via` is absent or parse_analytics_method does not accept it.
  if (const auto method = parse_analytics_method(via)) {
    if (!was_favorite && outcome.stored->isFavorite) record_statistics(record, organised("favourited", *method));
    if (was_favorite && !outcome.stored->isFavorite) record_statistics(record, organised("unfavourited", *method));
  }
  // The reply is built from outcome.stored, the record as the store kept it, not from the
  // argument.
  return CommandResult::success(serialize_capture_metadata(*outcome.stored));
}

// The entries are taken by value: each record is moved into the store.
CommandResult metadata_set_many(MetadataStore& store, const StatisticsRecorder& record,
                                MetadataEntries entries,  // NOLINT(performance-unnecessary-value-param)
                                const std::optional<std::string>& via) {
  // Every entry's sizes are checked before any entry is stored, so one oversized text anywhere
  // refuses the batch with nothing written.
  for (const auto& entry : entries) {
    if (const auto problem = oversized_text(entry.second)) return CommandResult::failure(*problem);
  }

  // Loading once before the loop makes a store that cannot be read fail the batch before any
  // change.
  if (auto problem = ensure_metadata_loaded(store)) {
    record_statistics(record, metadata_save_failed());
    return CommandResult::failure(std::move(*problem));
  }
  std::uint32_t favourited = 0;
  std::uint32_t unfavourited = 0;
  for (auto& [id, metadata] : entries) {
    // An entry with a bad id is skipped without a word, where metadata_set refuses it.
    if (!is_capture_id(id)) continue;
    const bool was_favorite = metadata_get(store, id).isFavorite;
    MetadataSetOutcome outcome = metadata_set_one(store, id, std::move(metadata));
    // A failed store stops the batch here; the entries already stored stay stored.
    if (!outcome.stored) {
      record_statistics(record, metadata_save_failed());
      return CommandResult::failure(std::move(outcome.error));
    }
    if (!was_favorite && outcome.stored->isFavorite) ++favourited;
    if (was_favorite && !outcome.stored->isFavorite) ++unfavourited;
  }
  if (const auto method = parse_analytics_method(via)) {
    // One event for each direction, given the number of changes counted above, which may be zero.
    record_statistics(record, organised("favourited", *method), favourited);
    record_statistics(record, organised("unfavourited", *method), unfavourited);
  }
  return CommandResult::success(nullptr);
}

}  // namespace glimbra
