// How many captures a rule would act on now, asked by the page before it saves a rule that is switched on.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/json.h"
#include "library/library_handle.h"
#include "metadata/metadata_store.h"
#include "rules/rule.h"

namespace glimbra::rules {

inline constexpr const char* kLibraryUnreadableReason =
    "Glimbra Pro could not finish reading your library, so it cannot tell how many captures this rule matches. Try "
    "again once your library has loaded.";
inline constexpr const char* kScreenshotsUnreadableReason =
    "Glimbra Pro cannot read your Screenshots folder at the moment, so it cannot tell how many screenshots this rule "
    "matches. Reconnect your Screenshots folder and try again.";

enum class ReadinessMode : std::uint8_t { fresh, edited, reEnabled };

// "new", "edited" or "reEnabled" exactly; otherwise none with the reader's message in `error`.
std::optional<ReadinessMode> readiness_mode_from_json(const Json& value, std::string& error);

// What one source gives the count: nothing to count (not connected), unreadable, still scanning, or its captures.
struct ReadinessPart {
  enum class Kind : std::uint8_t { none, unavailable, waiting, ready };
  Kind kind = Kind::none;
  library::SnapshotPtr snapshot;  // ready
};

// The part of an open library: unavailable unless its folder is available, waiting while it scans or has no
// snapshot yet, else its current snapshot.
ReadinessPart readiness_captures(const library::LibraryHandle& handle);

struct ReadinessCount {
  std::uint64_t count = 0;
  std::uint64_t all = 0;
};

// The count over both parts' captures; the metadata store is read under its mutex once for the whole call.
ReadinessCount count_rule_matches(const Rule& rule, ReadinessMode mode, const ReadinessPart& glimbra,
                                  const ReadinessPart& screenshots, MetadataStore& metadata);

// The reply: {"status":"ready","count","all"}, {"status":"waiting"} or {"status":"failed","reason"}. The
// Glimbra folder's part is unavailable when no library is open for it.
Json rules_readiness(const Rule& rule, ReadinessMode mode, const ReadinessPart& glimbra,
                     const ReadinessPart& screenshots, MetadataStore& metadata);

}  // namespace glimbra::rules
