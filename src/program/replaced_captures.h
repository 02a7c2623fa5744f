// The records of a capture whose file another program wrote anew under its name follow the new file's id.
#pragma once

#include <vector>

#include "collections/collections_store.h"
#include "library/replaced_files.h"
#include "metadata/metadata_store.h"

namespace glimbra {

// Carries each replaced capture's record and collection memberships to its new id, as a rename does, and writes
// the records at once: after a restart nothing tells which file took whose place. A new id with records of its
// own (a file that left the library and came back over the name) keeps them and gets nothing. True when
// something was carried; nothing is carried while either store cannot be read.
bool carry_replaced_records(MetadataStore& metadata, CollectionsStore& collections,
                            const std::vector<library::ReplacedCapture>& replaced);

}  // namespace glimbra
