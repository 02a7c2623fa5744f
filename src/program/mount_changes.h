// What a change of the mounted volumes means to the program's two folders: a library whose volume came back or
// went away scans again, a Screenshots folder lost with its volume connects again, and the page hears when the
// Glimbra folder can be used again; a Screenshots folder that a mount made part of the Glimbra folder needs
// reconnecting.
#pragma once

#include "ipc/app_handle.h"

namespace glimbra {

struct AppState;

// Emitted (payload null) when a change of the mounts finds the saved Glimbra folder usable after launch_state last
// found it not: the page, showing the folder as unavailable, asks for the launch state again.
inline constexpr const char* kLibraryAvailableEvent = "library-available";

// Looks at both folders after the mount table changed; does nothing where what each library last found still holds.
// Throws what opening the Screenshots library throws.
void on_mounts_changed(AppHandle& app, AppState& state);

// Starts the "mount-watch" thread, which runs on_mounts_changed after every change; the program does without it
// when no thread can be made (a volume's return is then seen at the next focus or retry).
void watch_mounts(AppHandle& app, AppState& state);

}  // namespace glimbra
