/*
 * Records, under one mutex, which library holds each file id given to a name of a file with
 * several names, along with the device and inode that name had when it was claimed. A pass claims
 * ids. Its library settles them once the snapshot is published. A closed library's ids are dropped
 * by release.
 */
#include "library/shared_file_ids.h"

#include <unordered_set>

#include "platform/item_identity.h"

namespace glimbra::library {

namespace {

// Whether the name still holds the file it was claimed for (a link at the name is not followed).
bool still_holds_its_file(const FileIdClaim& name) {
  // This runs again at every contested claim, so another holder can take an id over once its name
  // was removed, renamed away or now holds another file.
  const auto now = platform::item_identity(name.path, false);
  return now && now->device == name.device && now->inode == name.inode;
}

}  // namespace

std::vector<bool> SharedFileIds::claim(std::uint64_t holder, const std::vector<FileIdClaim>& claims) {
  std::vector<bool> granted;
  granted.reserve(claims.size());
  std::lock_guard lock(mutex_);
  for (const FileIdClaim& one : claims) {
    const auto found = held_.find(one.id);
    if (found != held_.end() && found->second.holder != holder && still_holds_its_file(found->second.name)) {
      granted.push_back(false);
      continue;
    }
    // This also applies when `holder` already held the id: the stored name becomes the one just
    // claimed.
    held_.insert_or_assign(one.id, Holding{holder, one});
    granted.push_back(true);
  }
  return granted;
}

void SharedFileIds::settle(std::uint64_t holder, const std::vector<FileIdClaim>& listed) {
  std::unordered_set<std::string> ids;
  ids.reserve(listed.size());
  for (const FileIdClaim& one : listed) ids.insert(one.id);
  std::lock_guard lock(mutex_);
  std::erase_if(held_, [&](const auto& entry) { return entry.second.holder == holder && !ids.contains(entry.first); });
  for (const FileIdClaim& one : listed) {
    const auto found = held_.find(one.id);
    // This only refreshes the name of ids the holder still holds; an id that is listed but not
    // held is not added here.
    if (found != held_.end() && found->second.holder == holder) found->second.name = one;
  }
}

void SharedFileIds::release(std::uint64_t holder) {
  std::lock_guard lock(mutex_);
  std::erase_if(held_, [&](const auto& entry) { return entry.second.holder == holder; });
}

}  // namespace glimbra::library
