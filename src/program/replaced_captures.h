// The records of a capture whose file another program wrote anew under its name follow the new file's id, while
// the program runs and at its next start; a carry that cannot be saved is tried again until it can.
#pragma once

#include <vector>

#include "ipc/app_handle.h"
#include "library/replaced_files.h"
#include "stores/store_recovery.h"

namespace glimbra {

struct AppState;

// Carries each replaced capture's record and memberships to its new id by the one rule (rekey_captures: together
// or not at all, never onto a new id's own records), unless a library lists the old id again, and writes the
// records at once: after a restart nothing tells which file took whose place. A carry that cannot be saved waits
// in the state's pending carries. The page is told (records-changed) when something was carried.
void carry_replaced_records(AppHandle& app, AppState& state, const std::vector<library::ReplacedCapture>& replaced);

// The pending carries as the stores' recovery sees them: never unreadable, their failure as a save problem, and a
// retry that carries them. The state must outlive the result.
GuardedStore pending_carries_guarded_store(AppState& state);

}  // namespace glimbra
