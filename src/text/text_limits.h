// How long a text the user types may be: names and tags, notes, web addresses.
#pragma once

#include <cstddef>
#include <string_view>

namespace glimbra {

// Names of collections, projects and rules, and tags, in characters (code points).
inline constexpr std::size_t kMaxNameCharacters = 255;
// A capture's notes, in bytes.
inline constexpr std::size_t kMaxNotesBytes = 64 * 1024;
// A capture's source address, in bytes.
inline constexpr std::size_t kMaxSourceAddressBytes = 8 * 1024;

// Whether the text holds more than `limit` characters; it stops counting at the limit.
bool exceeds_characters(std::string_view text, std::size_t limit);

}  // namespace glimbra
