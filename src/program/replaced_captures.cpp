#include "program/replaced_captures.h"

#include <unordered_set>

#include "collections/memberships.h"

namespace glimbra {

bool carry_replaced_records(MetadataStore& metadata, CollectionsStore& collections,
                            const std::vector<library::ReplacedCapture>& replaced) {
  if (ensure_metadata_loaded(metadata) || ensure_collections_loaded(collections)) return false;
  std::unordered_set<std::string> members;
  for (const Collection& collection : collections_snapshot(collections)) {
    for (const Member& member : collection.members) members.insert(member.captureId);
  }
  const auto has_records = [&](const std::string& id) {
    return members.contains(id) || !is_empty_record(metadata_get(metadata, id));
  };
  std::vector<IdChange> changes;
  for (const library::ReplacedCapture& one : replaced) {
    if (has_records(one.old_id) && !has_records(one.new_id)) changes.push_back({one.old_id, one.new_id});
  }
  if (changes.empty()) return false;
  // A failure leaves those records under the old id, as they were; the others are carried all the same.
  rekey_captures(metadata, collections, changes);
  flush_metadata_if_dirty(metadata);
  return true;
}

}  // namespace glimbra
