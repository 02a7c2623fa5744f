// The bytes of a small PDF file laid out from its numbered objects, for fixtures made in tests.
#pragma once

#include <string>
#include <vector>

namespace glimbra::testing {

// Objects are numbered from 1 in order (the first must be the catalog); adds the header, the
// cross-reference table and the trailer.
std::string pdf_from_objects(const std::vector<std::string>& objects);

}  // namespace glimbra::testing
