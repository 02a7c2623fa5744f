// The page's commands that list, create, rename and delete Collections.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "collections/collections_store.h"
#include "feature_events/feature_events.h"
#include "ipc/host.h"

namespace glimbra {

// The name trimmed of Unicode white space, or EmptyName, or NameTaken (with the trimmed name) when another
// collection than `excluded_id` has the same name after Unicode lower-casing.
std::variant<std::string, CollectionError> check_collection_name(const std::vector<Collection>& collections,
                                                                 const std::string& name,
                                                                 const std::optional<std::string>& excluded_id);

// "c" and 32 lower-case hexadecimal digits from the clock, the process id and a process-wide counter,
// different from every id of the list.
std::string new_collection_id(const std::vector<Collection>& collections);

CommandResult collections_all(CollectionsStore& store);
// A collection's name and appearance as the page sends them, before checking and normalising.
struct CollectionLook {
  std::string name;
  std::string icon;
  std::string color;
};

CommandResult collection_create(CollectionsStore& store, const StatisticsRecorder& record,
                                const CollectionLook& look_asked, bool with_captures);
CommandResult collection_update(CollectionsStore& store, const StatisticsRecorder& record, const std::string& id,
                                const CollectionLook& look_asked);
CommandResult collection_delete(CollectionsStore& store, const StatisticsRecorder& record, const std::string& id);

}  // namespace glimbra
