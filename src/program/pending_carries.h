// Records of replaced captures that could not follow their files yet, kept in the application state until a try
// of the stores carries them.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "collections/memberships.h"
#include "ipc/app_handle.h"

namespace glimbra {

// Carries of replaced captures' records that could not be saved yet. They are tried again with the stores'
// problems (by the stores-recovered poller and stores_status) and said among them, as a save problem, until they
// are saved.
struct PendingCarries {
  std::mutex mutex;
  std::vector<IdChange> changes;
  std::optional<std::string> failure;  // why the last attempt saved nothing
  AppHandle* app = nullptr;            // told when a later attempt carried them
};

}  // namespace glimbra
