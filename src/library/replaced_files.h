// Captures that left their paths: a file another program wrote anew under the same name (an image editor saving over
// it) takes the old file's place, and the capture's records follow as a rename's do; a capture deleted, or with
// another capture put at its name, is gone for good, and its records no longer say where a capture lies.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace glimbra::library {

struct LibrarySnapshot;

// Where the program last knew its captures, by the places their records keep.
struct EarlierIds {
  std::unordered_map<std::string, std::string> by_path;    // path below the library's folder → capture id
  std::unordered_map<std::string, std::string> elsewhere;  // capture id → its path in another folder of the program
};

// The id `earlier` holds for the capture at `path`, a path below the library folder `root`; none when it holds none.
const std::string* earlier_id_at(const EarlierIds& earlier, std::string_view root, std::string_view path);

struct ReplacedCapture {
  std::string old_id;
  std::string new_id;
  bool operator==(const ReplacedCapture&) const = default;
};

// What a pass, or the end of a window, found of captures that left their paths: those whose place another file took
// (their records follow it), and the ids that are gone for good (their records keep no place).
struct LeftCaptures {
  std::vector<ReplacedCapture> replaced;
  std::vector<std::string> gone;
  bool empty() const { return replaced.empty() && gone.empty(); }
  bool operator==(const LeftCaptures&) const = default;
};

// Ids that left their path in a pass with no new file in their place yet. A pass that lists the folder while an
// editor has taken the old file away and not yet put the new one down sees the two halves in two passes, the
// second started moments after the first: the watcher's batch of that save asks for it.
struct VanishedCaptures {
  struct Entry {
    std::string id;
    std::chrono::steady_clock::time_point since;  // the end of the pass that found it gone
    uint64_t device = 0;                          // the file that had it; 0 when not known (a start)
    uint64_t inode = 0;
  };
  std::unordered_map<std::string, Entry> by_path;  // keyed by the path's bytes
};

// How soon after the pass that found an id gone a later pass must start for a new file at its path to replace it.
inline constexpr std::chrono::seconds kReplacementWindow{5};

// Whether `fresh`, a file new at the path where `old_id` lay, may take over its records: it has a file id, and the
// old id is a file id of the same volume (a file written anew under the name) or an id of that path (a name of a
// file with several names, or one that had them, written anew).
bool takes_place_of(std::string_view old_id, const std::string& fresh_id);

// Whether another of the program's libraries lists the id, or listed it until lately (SharedListings): its capture
// was moved here from that library's folder.
using ListedElsewhere = std::function<bool(const std::string& id)>;

// The captures of `after` whose file took the place of one of `before` at the same path (or of one that `vanished`
// holds from a pass that ended at most the window before `started`): the old id is gone from `after`, the new id
// was in neither `before` nor, by `listed_elsewhere`, another library, and takes_place_of holds. A name with an id of
// its path (one of a file's several names) that another program renamed takes its records to its new path when it
// is the only such name of its file that went and came. Ids that left their path with nothing in their place are
// kept in `vanished` as of `ended`; those that stayed there longer than the window, or whose path another capture
// holds now, are gone.
LeftCaptures find_replaced_captures(const LibrarySnapshot& before, const LibrarySnapshot& after,
                                    VanishedCaptures& vanished, std::chrono::steady_clock::time_point started,
                                    std::chrono::steady_clock::time_point ended,
                                    const ListedElsewhere& listed_elsewhere = {});

// The same for a library's first pass, which has no pass before it: `earlier` tells which id the program last knew
// at each path below `root` (a file another program wrote anew there while this one was closed has a new id). An id
// whose path holds a capture the program knew elsewhere is gone; one whose path is empty waits in `vanished` as of
// `ended`, as after any pass.
LeftCaptures find_replaced_since_last_run(const LibrarySnapshot& after, const std::string& root,
                                          const EarlierIds& earlier, VanishedCaptures& vanished,
                                          std::chrono::steady_clock::time_point ended);

// The ids whose window ended before `now` with nothing in their place: gone for good, taken out of `vanished`.
std::vector<std::string> expire_vanished(VanishedCaptures& vanished, std::chrono::steady_clock::time_point now);

// When the first window of `vanished` ends; none while it holds nothing.
std::optional<std::chrono::steady_clock::time_point> next_expiry(const VanishedCaptures& vanished);

}  // namespace glimbra::library
