#include "collections/memberships.h"

#include <algorithm>
#include <map>
#include <unordered_set>

#include "base/clock.h"

namespace glimbra {

namespace {

Collection* find_collection(std::vector<Collection>& collections, const std::string& id) {
  for (Collection& collection : collections) {
    if (collection.id == id) return &collection;
  }
  return nullptr;
}

// The common frame of collection_add and collection_remove: make the edit, report.
CommandResult change_membership(CollectionsStore& store, const StatisticsRecorder& record,
                                const MembershipChange& request, const char* action,
                                std::uint32_t (*change)(Collection&, const std::vector<std::string>&)) {
  const std::string& id = request.collection_id;
  const std::vector<std::string>& capture_ids = request.capture_ids;
  const std::optional<std::string>& via = request.via;
  std::uint32_t changed = 0;
  const auto failure =
      edit_collections(store, [&](std::vector<Collection>& collections) -> std::optional<CollectionError> {
        Collection* collection = find_collection(collections, id);
        if (collection == nullptr) return CollectionError::not_found();
        changed = change(*collection, capture_ids);
        return std::nullopt;
      });
  if (failure) {
    record_statistics(record, error_shown_event("organise", "collection_failed"));
    return CommandResult::failure(collection_error_text(*failure));
  }
  track_collection_membership(record, action, via, changed);
  return CommandResult::success(changed);
}

std::uint32_t add_members(Collection& collection, const std::vector<std::string>& capture_ids) {
  std::unordered_set<std::string> present;
  for (const Member& member : collection.members) present.insert(member.captureId);
  const std::int64_t now = unix_time_millis();
  std::vector<Member> added;
  for (const std::string& capture_id : capture_ids) {
    if (present.insert(capture_id).second) added.push_back({capture_id, now});
  }
  collection.members.insert(collection.members.begin(), added.begin(), added.end());
  return static_cast<std::uint32_t>(added.size());
}

std::uint32_t remove_members(Collection& collection, const std::vector<std::string>& capture_ids) {
  const std::unordered_set<std::string> removed(capture_ids.begin(), capture_ids.end());
  const auto before = collection.members.size();
  std::erase_if(collection.members, [&](const Member& member) { return removed.contains(member.captureId); });
  return static_cast<std::uint32_t>(before - collection.members.size());
}

// A capture whose records go to its new id: its memberships follow in the one write of the collections.
struct Going {
  const IdChange* change;
  bool record;  // its metadata record moved, and moves back when the memberships cannot follow
};

// Carries each change's metadata record (with equal ids, only its place) and gives the captures whose memberships
// must follow. A new id keeps its own records: its memberships, which are asked about here (unless the carry
// finishes one a crash cut short, whose memberships may be the old id's already), and its metadata record, which
// carry_capture_metadata asks about. The first failure goes to `outcome`.
std::vector<Going> carry_records(MetadataStore& metadata, const std::unordered_set<std::string>& members,
                                 const std::vector<IdChange>& changes, Carry& outcome) {
  std::vector<Going> going;
  for (const IdChange& change : changes) {
    RecordCarry carry = RecordCarry::none;
    if (change.old_id == change.new_id) {
      // A place that finds no room is left for the next pass; the records themselves stay where they are.
      carry_capture_metadata(metadata, change.old_id, change.new_id, change.place, carry);
      continue;
    }
    if (!change.resumed && members.contains(change.new_id)) continue;
    if (auto problem = carry_capture_metadata(metadata, change.old_id, change.new_id, change.place, carry)) {
      if (!outcome.failure) outcome.failure = std::move(problem);
      continue;
    }
    if (carry == RecordCarry::new_id_owns) continue;
    if (carry == RecordCarry::carried || members.contains(change.old_id)) {
      going.push_back({&change, carry == RecordCarry::carried});
    }
  }
  return going;
}

// The memberships of the going captures under their new ids, in place and with their time; an old id's membership
// goes where the new id is a member already.
void move_memberships(std::vector<Member>& members, const std::vector<Going>& going) {
  for (const Going& one : going) {
    const IdChange& change = *one.change;
    const bool has_new = std::any_of(members.begin(), members.end(),
                                     [&](const Member& member) { return member.captureId == change.new_id; });
    if (has_new) {
      std::erase_if(members, [&](const Member& member) { return member.captureId == change.old_id; });
    } else {
      for (Member& member : members) {
        if (member.captureId == change.old_id) member.captureId = change.new_id;
      }
    }
  }
}

}  // namespace

CommandResult collection_add(CollectionsStore& store, const StatisticsRecorder& record,
                             const MembershipChange& request) {
  return change_membership(store, record, request, "added", add_members);
}

CommandResult collection_remove(CollectionsStore& store, const StatisticsRecorder& record,
                                const MembershipChange& request) {
  return change_membership(store, record, request, "removed", remove_members);
}

std::vector<CollectionAddOutcome> add_captures_to_collection(CollectionsStore& store,
                                                             const std::vector<CollectionAddRequest>& requests) {
  std::vector<CollectionAddOutcome> outcomes(requests.size());
  const auto fail_all = [&](const std::string& text) {
    for (auto& outcome : outcomes) outcome = {false, text, false};
  };
  if (auto problem = ensure_collections_loaded(store)) {
    fail_all(*problem);
    return outcomes;
  }
  std::lock_guard list_lock(store.list_mutex);
  std::vector<Collection> copy = store.collections;
  const std::int64_t now = unix_time_millis();

  // Per collection (by position in the copy): the capture ids present or queued, and the queue.
  std::map<std::size_t, std::pair<std::unordered_set<std::string>, std::vector<Member>>> queued;
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const auto found =
        std::find_if(copy.begin(), copy.end(), [&](const Collection& c) { return c.id == requests[i].collection_id; });
    if (found == copy.end()) {
      outcomes[i] = {false, kRuleCollectionMissingText, true};
      continue;
    }
    const auto position = static_cast<std::size_t>(found - copy.begin());
    auto [slot, first_time] = queued.try_emplace(position);
    auto& [present, members] = slot->second;
    if (first_time) {
      for (const Member& member : found->members) present.insert(member.captureId);
    }
    if (present.insert(requests[i].capture_id).second) members.push_back({requests[i].capture_id, now});
  }
  for (auto& [position, entry] : queued) {
    auto& members = copy[position].members;
    members.insert(members.begin(), entry.second.rbegin(), entry.second.rend());
  }

  sort_collections_by_name(copy);
  if (collections_equal(copy, store.collections)) return outcomes;
  if (const std::error_code error = write_collections_store(store.path, copy)) {
    fail_all(collection_error_text(collections_save_failure(error)));
    return outcomes;
  }
  store.collections = std::move(copy);
  return outcomes;
}

std::unordered_set<std::string> collection_member_ids(CollectionsStore& collections) {
  std::unordered_set<std::string> ids;
  std::lock_guard list_lock(collections.list_mutex);
  for (const Collection& collection : collections.collections) {
    for (const Member& member : collection.members) ids.insert(member.captureId);
  }
  return ids;
}

std::string records_apart_text(const std::string& collections_failure) {
  return collections_failure +
         ". Favorites, tags and notes that had already followed their captures could not be put back with their "
         "Collections.";
}

Carry rekey_captures(MetadataStore& metadata, CollectionsStore& collections, const std::vector<IdChange>& changes) {
  Carry outcome;
  if (changes.empty()) return outcome;
  if (auto problem = ensure_metadata_loaded(metadata)) {
    outcome.failure = std::move(problem);
    return outcome;
  }
  if (auto problem = ensure_collections_loaded(collections)) {
    outcome.failure = std::move(problem);
    return outcome;
  }
  const std::vector<Going> going = carry_records(metadata, collection_member_ids(collections), changes, outcome);
  if (going.empty()) return outcome;
  const auto failure =
      edit_collections(collections, [&](std::vector<Collection>& list) -> std::optional<CollectionError> {
        for (Collection& collection : list) move_memberships(collection.members, going);
        return std::nullopt;
      });
  if (failure) {
    // Neither half moves: the records go back to the ids their memberships still hold. They keep the new place,
    // so the next start finds them by it when the file is still there. One that cannot go back (the old id took a
    // record of its own meanwhile, or the store has no room) stays apart from its memberships, and is said so.
    bool apart = false;
    for (const Going& one : going) {
      if (!one.record) continue;
      RecordCarry back = RecordCarry::none;
      if (carry_capture_metadata(metadata, one.change->new_id, one.change->old_id, std::nullopt, back) ||
          back != RecordCarry::carried) {
        apart = true;
      }
    }
    const std::string text = collection_error_text(*failure);
    outcome.failure = apart ? records_apart_text(text) : text;
    return outcome;
  }
  outcome.carried = going.size();
  return outcome;
}

std::optional<std::string> rekey_capture(MetadataStore& metadata, CollectionsStore& collections,
                                         const std::string& old_id, const std::string& new_id,
                                         const std::optional<CapturePlace>& place) {
  return rekey_captures(metadata, collections, {{old_id, new_id, place}}).failure;
}

void remove_captures_from_collections(CollectionsStore& store, const std::string& capture_id) {
  edit_collections(store, [&](std::vector<Collection>& list) -> std::optional<CollectionError> {
    for (Collection& collection : list) {
      std::erase_if(collection.members, [&](const Member& member) { return member.captureId == capture_id; });
    }
    return std::nullopt;
  });
}

std::optional<std::string> rule_context_find_project(const std::vector<RuleContextProject>& projects,
                                                     const std::optional<std::string>& project_id,
                                                     const std::string& project_name) {
  for (const RuleContextProject& project : projects) {
    if (project_id ? project.id == *project_id : project.name == project_name) return project.name;
  }
  return std::nullopt;
}

bool rule_context_collection_exists(CollectionsStore& store, const std::string& collection_id) {
  std::lock_guard list_lock(store.list_mutex);
  return std::any_of(store.collections.begin(), store.collections.end(),
                     [&](const Collection& collection) { return collection.id == collection_id; });
}

}  // namespace glimbra
