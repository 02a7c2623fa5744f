// The page's commands on capture records: metadata_all, metadata_set, metadata_set_many.
#pragma once

#include <string_view>

#include "analytics/feature_events.h"
#include "ipc/host.h"
#include "metadata/metadata_store.h"

namespace glimbra {

// A capture id as the page may name one: 1 to 64 ASCII letters or digits.
bool is_capture_id(std::string_view id);

CommandResult metadata_all(MetadataStore& store);
CommandResult metadata_set(MetadataStore& store, const StatisticsRecorder& record, const Json& args);
CommandResult metadata_set_many(MetadataStore& store, const StatisticsRecorder& record, const Json& args);

}  // namespace glimbra
