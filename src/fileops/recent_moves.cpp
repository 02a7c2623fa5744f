#include "fileops/recent_moves.h"

#include <deque>
#include <iterator>
#include <map>
#include <mutex>

#include "platform/item_identity.h"
#include "text/utf8.h"

namespace glimbra::fileops {

namespace {

namespace fs = std::filesystem;

// Enough for the moves a page can make before its snapshot catches up; the oldest go first.
constexpr std::size_t kMostMoves = 4096;

struct Move {
  // Where the capture was: its path and file.
  std::string from_path;
  std::uint64_t from_device = 0, from_inode = 0;
  // Where it went, as a capture record.
  FoundCapture to;
};

struct RecentMoves {
  std::mutex mutex;
  std::map<std::string, Move> by_id;  // by the id the capture had before
  std::deque<std::string> order;      // ids, oldest first
};

RecentMoves& recent_moves() {
  static RecentMoves moves;
  return moves;
}

bool is_where(const index::Capture& capture, const std::string& path, std::uint64_t device, std::uint64_t inode) {
  return capture.device == device && capture.inode == inode && index::capture_path_bytes(capture) == path;
}

// The record of `before` at its new place; a file below a folder of `root` lies in that folder's project.
index::Capture moved_record(const index::Capture& before, const std::string& root, const fs::path& path,
                            const std::string& id, dev_t device, ino_t inode) {
  index::Capture moved = before;
  moved.id = id;
  moved.path = utf8::make_valid(path.native());
  moved.raw_path = moved.path != path.native() ? std::optional<std::string>(path.native()) : std::nullopt;
  moved.filename = utf8::make_valid(path.filename().native());
  const fs::path relative = path.lexically_relative(root);
  const bool in_project =
      !relative.empty() && *relative.begin() != ".." && std::next(relative.begin()) != relative.end();
  moved.project_name =
      in_project ? std::optional<std::string>(utf8::make_valid(relative.begin()->native())) : std::nullopt;
  moved.device = static_cast<std::uint64_t>(device);
  moved.inode = static_cast<std::uint64_t>(inode);
  return moved;
}

}  // namespace

void note_capture_moved(const index::Capture& before, const std::string& root, const fs::path& path,
                        const std::string& id, dev_t device, ino_t inode) {
  FoundCapture to{moved_record(before, root, path, id, device, inode), root};
  RecentMoves& moves = recent_moves();
  std::lock_guard lock(moves.mutex);
  // A capture moved again goes on from where its first move took it: every older id of it leads straight here.
  bool noted = false;
  for (auto& [old_id, move] : moves.by_id) {
    if (!is_where(move.to.capture, index::capture_path_bytes(before), before.device, before.inode)) continue;
    move.to = to;
    noted = noted || old_id == before.id;
  }
  if (noted) return;
  if (moves.by_id.insert_or_assign(before.id, Move{index::capture_path_bytes(before), before.device, before.inode, to})
          .second) {
    moves.order.push_back(before.id);
  }
  while (moves.order.size() > kMostMoves) {
    moves.by_id.erase(moves.order.front());
    moves.order.pop_front();
  }
}

std::optional<FoundCapture> capture_where_it_went(const std::string& id, std::optional<FoundCapture> listed) {
  std::optional<FoundCapture> went;
  {
    RecentMoves& moves = recent_moves();
    std::lock_guard lock(moves.mutex);
    const auto found = moves.by_id.find(id);
    if (found == moves.by_id.end()) return listed;
    const Move& move = found->second;
    // A snapshot that lists another file under this id has caught up with more than this move.
    if (listed && !is_where(listed->capture, move.from_path, move.from_device, move.from_inode)) return listed;
    went = move.to;
  }
  const auto item = platform::item_identity(index::capture_path_bytes(went->capture), false);
  if (!item || item->kind != platform::ItemKind::file || item->device != went->capture.device ||
      item->inode != went->capture.inode) {
    return listed;
  }
  return went;
}

}  // namespace glimbra::fileops
