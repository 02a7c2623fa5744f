// Capture records compared across libraries: what each file is, without when that library first listed it, which is
// each library's own observation; and the id a library lists a file under.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "index/capture_record.h"
#include "library/library.h"

namespace glimbra::testing {

std::vector<index::Capture> listed_records(const library::CaptureList& captures);

// The id that the library's current snapshot lists the file at `path` under, or empty.
std::string listed_id(library::Library& library, const std::filesystem::path& path);

}  // namespace glimbra::testing
