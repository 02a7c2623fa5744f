// The records of a capture whose file another program wrote anew under its name follow the new file's id, while
// the program runs and at its next start (a carry that cannot be saved is tried again until it can); those of a
// capture gone for good keep no place, so no later file at its name takes them.
#pragma once

#include <vector>

#include "ipc/app_handle.h"
#include "library/replaced_files.h"
#include "stores/store_recovery.h"

namespace glimbra {

struct AppState;

// Carries the records of the replaced captures, and takes their places from the records of those gone for good unless
// a library lists them again (the file moved into the other folder), writing the records at once: a file put at the
// name after a crash would otherwise find them at the next start.
void follow_left_captures(AppHandle& app, AppState& state, const library::LeftCaptures& left);

// The pending carries as the stores' recovery sees them: never unreadable, their failure as a save problem, and a
// retry that carries them. The state must outlive the result.
GuardedStore pending_carries_guarded_store(AppState& state);

}  // namespace glimbra
