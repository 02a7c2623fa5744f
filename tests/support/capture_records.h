// Capture records compared across libraries: what each file is, without when that library first listed it, which is
// each library's own observation.
#pragma once

#include <vector>

#include "index/capture_record.h"
#include "library/library.h"

namespace glimbra::testing {

std::vector<index::Capture> listed_records(const library::CaptureList& captures);

}  // namespace glimbra::testing
