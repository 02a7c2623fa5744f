// The program with its test bridge over a test's folders, with its event stream open from the start.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "support/bridge_events.h"
#include "support/bridge_process.h"

namespace glimbra::testing {

// Starts `binary` over the folders below `root` and connects to its events; fails the test where either does not.
void start_listened(const std::string& binary, const std::filesystem::path& root, std::optional<BridgeProcess>& program,
                    std::optional<BridgeEvents>& events);
// Closes the event stream, then the program's window, and expects the program to end cleanly.
void quit_listened(std::optional<BridgeProcess>& program, std::optional<BridgeEvents>& events);

}  // namespace glimbra::testing
