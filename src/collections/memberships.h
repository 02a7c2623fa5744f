// Putting captures into collections and taking them out, and keeping memberships (and metadata records)
// with a capture whose id changed or that went to the Trash: the one rule by which records follow a new id.
#pragma once

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "collections/collections_store.h"
#include "feature_events/feature_events.h"
#include "ipc/host.h"
#include "metadata/metadata_store.h"

namespace glimbra {

// Why a rule could not add a capture to its collection.
inline constexpr const char* kRuleCollectionMissingText = "the Collection this rule adds captures to no longer exists";

// Which captures go into or out of which collection, and where the page asked for it.
struct MembershipChange {
  std::string collection_id;
  std::vector<std::string> capture_ids;
  std::optional<std::string> via;
};

CommandResult collection_add(CollectionsStore& store, const StatisticsRecorder& record,
                             const MembershipChange& request);
CommandResult collection_remove(CollectionsStore& store, const StatisticsRecorder& record,
                                const MembershipChange& request);

struct CollectionAddRequest {
  std::string collection_id;
  std::string capture_id;
};

struct CollectionAddOutcome {
  bool ok = true;
  std::string error;
  bool collection_missing = false;  // the failure is that the collection does not exist
};

// One edit for all pairs (the rules run's "add to collection" actions); one outcome per pair, in order.
std::vector<CollectionAddOutcome> add_captures_to_collection(CollectionsStore& store,
                                                             const std::vector<CollectionAddRequest>& requests);

// A capture id that changed, and where the capture's file lies now.
struct IdChange {
  std::string old_id;
  std::string new_id;
  std::optional<CapturePlace> place;  // none: not known, the stored place stays
  // Finishing a carry that a crash may have cut short (the move journal's): memberships the new id holds may be
  // the old id's, carried before the crash, so only a metadata record of its own keeps the new id's records apart.
  bool resumed = false;
};

// The capture ids that some collection holds.
std::unordered_set<std::string> collection_member_ids(CollectionsStore& collections);

// What a carry did.
struct Carry {
  std::size_t carried = 0;             // captures whose records now lie under their new ids
  std::optional<std::string> failure;  // the first reason records stayed where they were
};

// "{collections_failure}. Favorites, tags and notes that had already followed their captures could not be put back
// with their Collections.": a carry whose collections could not be saved, and some record that went ahead of its
// memberships could not go back to them.
std::string records_apart_text(const std::string& collections_failure);

// Records follow captures whose ids changed (a move, a rename, a file written anew under its name), the one rule
// every such carry goes by: a capture's metadata record and its memberships go to its new id together, or both
// stay; they never go to an id that has records of its own (a metadata record or memberships; for a resumed carry, a
// metadata record), whose records stay as they are; the record takes the capture's new place. The memberships of all
// changes go in one write of the collections, so a batch move costs one save, not one per capture; when that write
// fails, nothing is carried and `failure` says why (records_apart_text when a record could not go back). The two
// stores are never locked together.
Carry rekey_captures(MetadataStore& metadata, CollectionsStore& collections, const std::vector<IdChange>& changes);

// The same for one capture: success (empty) or the failure text.
std::optional<std::string> rekey_capture(MetadataStore& metadata, CollectionsStore& collections,
                                         const std::string& old_id, const std::string& new_id,
                                         const std::optional<CapturePlace>& place = std::nullopt);

// Drops the capture from every collection; failures are not reported.
void remove_captures_from_collections(CollectionsStore& store, const std::string& capture_id);

// A project of the Glimbra folder as a rules run knows it.
struct RuleContextProject {
  std::string id;
  std::string name;
};

// The project's current name: by id when one is given (the name is then not used), else by exact name.
std::optional<std::string> rule_context_find_project(const std::vector<RuleContextProject>& projects,
                                                     const std::optional<std::string>& project_id,
                                                     const std::string& project_name);

// Whether the list in memory holds a collection with the id; the file is not read again.
bool rule_context_collection_exists(CollectionsStore& store, const std::string& collection_id);

}  // namespace glimbra
