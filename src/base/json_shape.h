// Checking the shape of untrusted JSON text (its nesting and its keys) by a scan of its bytes alone.
#pragma once

#include <optional>
#include <string_view>

#include "base/json.h"

namespace glimbra {

// The limit of depth or keys that `text` breaks, before anything is built: strings are skipped, and every
// colon outside a string ends one key. None when it keeps them (a malformed text may still fail to parse).
std::optional<JsonRefusal> json_shape_refusal(std::string_view text, const JsonLimits& limits);

}  // namespace glimbra
