// The steps every change of the metadata store takes under its lock: keeping the file within its size limit, and
// marking the store changed so the saver wakes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "metadata/metadata_store.h"

namespace glimbra {

// Refuses a change that would take the file past the limit: an entry of `added` bytes in place of one of `removed`
// bytes (0: none), with the save-failure text. Otherwise counts it. Store mutex held; a refused change changes nothing.
std::optional<std::string> make_room(MetadataStore& store, std::size_t removed, std::size_t added);

// Marks the store changed and wakes the saver, whatever changed. Store mutex held.
void note_change(MetadataStore& store);

}  // namespace glimbra
