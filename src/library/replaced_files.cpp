#include "library/replaced_files.h"

#include "library/library.h"
#include "platform/file_ids.h"

namespace glimbra::library {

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
      vanished.by_path.insert_or_assign(index::capture_path_bytes(*old_records[i]),
                                        VanishedCaptures::Entry{old_records[i]->id, ended});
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
    const std::string_view volume = platform::file_id_volume(old_id);
    if (volume.empty() || volume != platform::file_id_volume(fresh->id)) continue;
    replaced.push_back({old_id, fresh->id});
    vanished.by_path.erase(found);
  }
  return replaced;
}

}  // namespace glimbra::library
