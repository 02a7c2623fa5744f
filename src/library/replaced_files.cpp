#include "library/replaced_files.h"

#include "library/library.h"
#include "platform/file_ids.h"

namespace glimbra::library {

const std::string* earlier_id_at(const EarlierIds& earlier, std::string_view root, std::string_view path) {
  while (root.size() > 1 && root.back() == '/') root.remove_suffix(1);
  if (!path.starts_with(root)) return nullptr;
  path.remove_prefix(root.size());
  if (path.starts_with('/')) path.remove_prefix(1);
  const auto found = earlier.find(std::string(path));
  return found == earlier.end() ? nullptr : &found->second;
}

bool takes_place_of(std::string_view old_id, const std::string& fresh_id, bool same_file) {
  const std::string_view volume = platform::file_id_volume(fresh_id);
  if (volume.empty()) return false;
  const std::string_view old_volume = platform::file_id_volume(old_id);
  return old_volume.empty() ? same_file : old_volume == volume;
}

std::vector<ReplacedCapture> find_replaced_captures(const LibrarySnapshot& before, const LibrarySnapshot& after,
                                                    VanishedCaptures& vanished,
                                                    std::chrono::steady_clock::time_point started,
                                                    std::chrono::steady_clock::time_point ended) {
  std::erase_if(vanished.by_path, [&](const auto& entry) { return started - entry.second.since > kReplacementWindow; });
  // Ids that come from paths stay with their path whatever file holds it; only file ids can be replaced.
  if (before.identity != IdentityForm::file_id || after.identity != IdentityForm::file_id) {
    vanished.by_path.clear();
    return {};
  }

  // Both lists are sorted by id: one walk finds the ids that went and those that came.
  const std::vector<CapturePtr>& old_records = before.captures.records();
  const std::vector<CapturePtr>& new_records = after.captures.records();
  std::vector<const index::Capture*> appeared;
  std::size_t i = 0, j = 0;
  while (i < old_records.size() || j < new_records.size()) {
    if (i < old_records.size() && j < new_records.size() &&
        (old_records[i] == new_records[j] || old_records[i]->id == new_records[j]->id)) {
      ++i;
      ++j;
    } else if (j == new_records.size() || (i < old_records.size() && old_records[i]->id < new_records[j]->id)) {
      vanished.by_path.insert_or_assign(
          index::capture_path_bytes(*old_records[i]),
          VanishedCaptures::Entry{old_records[i]->id, ended, old_records[i]->device, old_records[i]->inode});
      ++i;
    } else {
      appeared.push_back(new_records[j].get());
      ++j;
    }
  }

  std::vector<ReplacedCapture> replaced;
  for (const index::Capture* fresh : appeared) {
    const auto found = vanished.by_path.find(index::capture_path_bytes(*fresh));
    if (found == vanished.by_path.end()) continue;
    const std::string& old_id = found->second.id;
    // An id kept from an earlier pass may have come back elsewhere (the file moved back): then it was not replaced.
    if (capture_record_lookup(&after, old_id)) continue;
    const bool same_file = found->second.device == fresh->device && found->second.inode == fresh->inode;
    if (!takes_place_of(old_id, fresh->id, same_file)) continue;
    replaced.push_back({old_id, fresh->id});
    vanished.by_path.erase(found);
  }
  return replaced;
}

std::vector<ReplacedCapture> find_replaced_since_last_run(const LibrarySnapshot& after, const std::string& root,
                                                          const EarlierIds& earlier) {
  std::vector<ReplacedCapture> replaced;
  if (after.identity != IdentityForm::file_id || earlier.empty()) return replaced;
  for (const index::Capture& fresh : after.captures) {
    const std::string* found = earlier_id_at(earlier, root, index::capture_path_bytes(fresh));
    if (found == nullptr || *found == fresh.id) continue;
    const std::string& old_id = *found;
    if (capture_record_lookup(&after, old_id)) continue;
    if (!takes_place_of(old_id, fresh.id, true)) continue;
    replaced.push_back({old_id, fresh.id});
  }
  return replaced;
}

}  // namespace glimbra::library
