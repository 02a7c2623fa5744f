// Wall-clock time as whole units since 1970-01-01 UTC, as the stores and replies carry it.
#pragma once

#include <cstdint>

namespace glimbra {

// Milliseconds since 1970, the fraction dropped; 0 when the clock reads earlier than 1970.
std::int64_t unix_time_millis();

// Seconds since 1970, the fraction dropped; 0 when the clock reads earlier than 1970.
std::int64_t unix_time_seconds();

}  // namespace glimbra
