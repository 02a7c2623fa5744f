// The page's commands on capture records: metadata_all, metadata_set, metadata_set_many.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "feature_events/feature_events.h"
#include "ipc/host.h"
#include "metadata/metadata_store.h"

namespace glimbra {

// A capture id as the page may name one: 1 to 64 ASCII letters or digits.
bool is_capture_id(std::string_view id);

// metadata_set_many's entries: pairs of a capture id and its whole record.
using MetadataEntries = std::vector<std::pair<std::string, CaptureMetadata>>;

// Reads metadata_set_many's entries; nothing with `error` set to the first problem.
std::optional<MetadataEntries> read_metadata_entries(const Json& value, std::string& error);

CommandResult metadata_all(MetadataStore& store);
CommandResult metadata_set(MetadataStore& store, const StatisticsRecorder& record, const std::string& id,
                           CaptureMetadata metadata, const std::optional<std::string>& via);
CommandResult metadata_set_many(MetadataStore& store, const StatisticsRecorder& record, MetadataEntries entries,
                                const std::optional<std::string>& via);

}  // namespace glimbra
