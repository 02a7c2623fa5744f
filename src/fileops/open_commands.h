// Handing a capture, or the web address it came from, to the system: capture_open, capture_reveal and
// open_source_url. Never through a shell.
#pragma once

#include <filesystem>
#include <string>
#include <variant>

#include "fileops/context.h"
#include "ipc/host.h"

namespace glimbra::fileops {

// The capture's file when it is still the capture's own file at its path, or where this program moved it since (a
// link, or another file put at its name, is refused); otherwise the failure text, after asking the open libraries
// to rescan.
std::variant<std::filesystem::path, std::string> capture_path_for_open(const LibrarySources& sources,
                                                                       const std::string& id);

// The failures when the system has no application to open the capture's file, or none to show it in its folder.
std::string nothing_opened_text(const std::string& file_name);
std::string nothing_showed_text(const std::string& file_name);

CommandResult capture_open(const FileOpsContext& context, const std::string& id);
CommandResult capture_reveal(const FileOpsContext& context, const std::string& id);

// Opens an http or https address (white space trimmed; no control characters) in the default browser.
CommandResult open_source_url(const FileOpsContext& context, const std::string& url);

}  // namespace glimbra::fileops
