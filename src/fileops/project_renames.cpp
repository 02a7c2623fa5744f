#include "fileops/project_renames.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace glimbra::fileops {

namespace {

namespace fs = std::filesystem;

// Far more folders than a person renames while the work that might look for them runs; the oldest go first.
constexpr std::size_t kMostFolders = 256;

using FolderKey = std::pair<dev_t, ino_t>;

struct RenamedFolder {
  // The paths this program gave the folder, each once, with the path it had before the first: the latest last.
  std::vector<fs::path> paths;
  std::uint64_t renames = 0;
  int under_way = 0;
};

struct Renames {
  std::mutex mutex;
  std::condition_variable ended;
  std::map<FolderKey, RenamedFolder> folders;
  std::deque<FolderKey> order;  // oldest first
};

Renames& renames() {
  static Renames registry;
  return registry;
}

// Where this program last put the folder that was at `from`, and how many times it has renamed it so far, once any
// rename of it under way has ended; none when this program did not rename it away from there.
struct RenamedTo {
  fs::path path;
  std::uint64_t renames = 0;
};

std::optional<RenamedTo> renamed_to(dev_t device, ino_t inode, const fs::path& from) {
  Renames& registry = renames();
  std::unique_lock lock(registry.mutex);
  const FolderKey key{device, inode};
  registry.ended.wait(lock, [&] {
    const auto folder = registry.folders.find(key);
    return folder == registry.folders.end() || folder->second.under_way == 0;
  });
  const auto folder = registry.folders.find(key);
  if (folder == registry.folders.end()) return std::nullopt;
  const std::vector<fs::path>& paths = folder->second.paths;
  if (std::find(paths.begin(), paths.end(), from) == paths.end()) return std::nullopt;
  return RenamedTo{paths.back(), folder->second.renames};
}

}  // namespace

ProjectRenameUnderWay::ProjectRenameUnderWay(dev_t device, ino_t inode, fs::path from, fs::path to)
    : device_(device), inode_(inode), from_(std::move(from)), to_(std::move(to)) {
  Renames& registry = renames();
  std::lock_guard lock(registry.mutex);
  const auto [folder, added] = registry.folders.try_emplace({device_, inode_});
  if (added) registry.order.push_back(folder->first);
  ++folder->second.under_way;
}

void ProjectRenameUnderWay::made() {
  Renames& registry = renames();
  std::lock_guard lock(registry.mutex);
  RenamedFolder& folder = registry.folders[{device_, inode_}];
  std::vector<fs::path>& paths = folder.paths;
  // A folder renamed from a path this program did not give it was renamed by another meanwhile: its way starts anew.
  if (paths.empty() || paths.back() != from_) paths = {from_};
  // A folder renamed back to a name it had (Dest, Mid, Dest) keeps each path once, however often it comes back.
  std::erase(paths, to_);
  paths.push_back(to_);
  ++folder.renames;
}

ProjectRenameUnderWay::~ProjectRenameUnderWay() {
  Renames& registry = renames();
  {
    std::lock_guard lock(registry.mutex);
    --registry.folders[{device_, inode_}].under_way;
    while (registry.order.size() > kMostFolders) {
      const auto oldest = registry.folders.find(registry.order.front());
      if (oldest != registry.folders.end() && oldest->second.under_way > 0) break;
      if (oldest != registry.folders.end()) registry.folders.erase(oldest);
      registry.order.pop_front();
    }
  }
  registry.ended.notify_all();
}

std::optional<FollowedProjectFolder> hold_renamed_project_folder(dev_t device, ino_t inode, const fs::path& from) {
  std::optional<std::uint64_t> looked_after;
  while (const auto renamed = renamed_to(device, inode, from)) {
    if (renamed->renames == looked_after) break;
    looked_after = renamed->renames;
    platform::HeldFolder there = platform::FolderHandle::open(renamed->path, device, inode);
    if (there.folder) return FollowedProjectFolder{std::move(there), renamed->path};
  }
  return std::nullopt;
}

}  // namespace glimbra::fileops
