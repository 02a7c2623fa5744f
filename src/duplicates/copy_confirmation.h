// Whether two captures that the last duplicate check found to be copies of each other still are, before one of
// them goes to the Trash as the extra copy.
#pragma once

#include <filesystem>
#include <string>

#include "duplicates/check.h"
#include "duplicates/duplicates_state.h"

namespace glimbra::duplicates {

// Whether a group of the last check holds both `keep` and `extra`, and each of their files (at `keep_path` and
// `extra_path`, no final link followed) still has the size, modification and status-change times the check saw or,
// changed since, still holds the group's contents, read and hashed again. A file that cannot be read, or is kept online
// only and changed, is not confirmed.
bool still_copies(DuplicatesState& state, const std::string& keep, const std::filesystem::path& keep_path,
                  const std::string& extra, const std::filesystem::path& extra_path, const CheckOptions& options);

}  // namespace glimbra::duplicates
