#include "library/replaced_files.h"

#include <unordered_set>

#include "index/capture_id.h"
#include "library/library.h"
#include "library/scan_pass.h"
#include "platform/file_ids.h"

namespace glimbra::library {

namespace {

using Clock = std::chrono::steady_clock;

// Takes out of `vanished` the entries `leave` picks, adding their ids to `gone`.
template <class Picks>
void let_go(VanishedCaptures& vanished, std::vector<std::string>& gone, const Picks& leave) {
  for (auto entry = vanished.by_path.begin(); entry != vanished.by_path.end();) {
    if (leave(*entry)) {
      gone.push_back(entry->second.id);
      entry = vanished.by_path.erase(entry);
    } else {
      ++entry;
    }
  }
}

// A name with an id of its path that another program renamed: the only such name of its file that left a path, and
// the only one that came to another. Its file's other names (the one with the file id among them) stayed, so nothing
// else could have taken the new path's name in the same breath.
std::vector<ReplacedCapture> renamed_path_id_names(const std::vector<const index::Capture*>& appeared,
                                                   VanishedCaptures& vanished) {
  std::vector<ReplacedCapture> renamed;
  for (const index::Capture* fresh : appeared) {
    if (!index::is_path_hash_id(fresh->id)) continue;
    const auto same_file = [&](uint64_t device, uint64_t inode) {
      return device != 0 && device == fresh->device && inode == fresh->inode;
    };
    const auto twins = std::count_if(appeared.begin(), appeared.end(), [&](const index::Capture* other) {
      return index::is_path_hash_id(other->id) && same_file(other->device, other->inode);
    });
    if (twins != 1) continue;
    auto went = vanished.by_path.end();
    std::size_t went_count = 0;
    for (auto entry = vanished.by_path.begin(); entry != vanished.by_path.end(); ++entry) {
      if (!index::is_path_hash_id(entry->second.id) || !same_file(entry->second.device, entry->second.inode)) continue;
      went = entry;
      ++went_count;
    }
    if (went_count != 1) continue;
    renamed.push_back({went->second.id, fresh->id});
    vanished.by_path.erase(went);
  }
  return renamed;
}

}  // namespace

const std::string* earlier_id_at(const EarlierIds& earlier, std::string_view root, std::string_view path) {
  while (root.size() > 1 && root.back() == '/') root.remove_suffix(1);
  if (!path.starts_with(root)) return nullptr;
  path.remove_prefix(root.size());
  if (path.starts_with('/')) path.remove_prefix(1);
  const auto found = earlier.by_path.find(std::string(path));
  return found == earlier.by_path.end() ? nullptr : &found->second;
}

bool takes_place_of(std::string_view old_id, const std::string& fresh_id) {
  const std::string_view volume = platform::file_id_volume(fresh_id);
  if (volume.empty()) return false;
  return index::is_path_hash_id(old_id) || platform::file_id_volume(old_id) == volume;
}

LeftCaptures find_replaced_captures(const LibrarySnapshot& before, const LibrarySnapshot& after,
                                    VanishedCaptures& vanished, Clock::time_point started, Clock::time_point ended,
                                    const ListedElsewhere& listed_elsewhere) {
  LeftCaptures left;
  // An id listed again (the file moved back, or elsewhere) did not go.
  std::erase_if(vanished.by_path, [&](const auto& entry) { return capture_record_lookup(&after, entry.second.id); });
  left.gone = expire_vanished(vanished, started);
  // Ids that come from paths stay with their path whatever file holds it; only file ids can be replaced.
  if (before.identity != IdentityForm::file_id || after.identity != IdentityForm::file_id) {
    let_go(vanished, left.gone, [](const auto&) { return true; });
    return left;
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

  std::vector<const index::Capture*> unmatched;
  for (const index::Capture* fresh : appeared) {
    // A capture the other library listed was moved here from its folder: it is that capture, at whatever name.
    if (listed_elsewhere && listed_elsewhere(fresh->id)) continue;
    const auto found = vanished.by_path.find(index::capture_path_bytes(*fresh));
    if (found == vanished.by_path.end() || !takes_place_of(found->second.id, fresh->id)) {
      unmatched.push_back(fresh);
      continue;
    }
    left.replaced.push_back({found->second.id, fresh->id});
    vanished.by_path.erase(found);
  }
  for (ReplacedCapture& renamed : renamed_path_id_names(unmatched, vanished)) left.replaced.push_back(renamed);
  // A path another capture holds now (one moved or renamed over it, or a new file that cannot take its place) no
  // longer waits for a file written anew there.
  if (!vanished.by_path.empty()) {
    std::unordered_set<std::string_view> held;
    for (const index::Capture& capture : after.captures) {
      if (vanished.by_path.contains(index::capture_path_bytes(capture)))
        held.insert(index::capture_path_bytes(capture));
    }
    let_go(vanished, left.gone, [&](const auto& entry) { return held.contains(entry.first); });
  }
  return left;
}

LeftCaptures find_replaced_since_last_run(const LibrarySnapshot& after, const std::string& root,
                                          const EarlierIds& earlier, VanishedCaptures& vanished,
                                          Clock::time_point ended) {
  LeftCaptures left;
  if (after.identity != IdentityForm::file_id || earlier.by_path.empty()) return left;
  // The ids the records placed anywhere: a capture at an earlier id's path that has one of them was moved there.
  std::unordered_set<std::string_view> known;
  for (const auto& [path, id] : earlier.by_path) known.insert(id);
  for (const auto& [id, path] : earlier.elsewhere) known.insert(id);
  std::unordered_set<std::string_view> listed_paths;
  for (const index::Capture& fresh : after.captures) {
    listed_paths.insert(index::capture_path_bytes(fresh));
    const std::string* found = earlier_id_at(earlier, root, index::capture_path_bytes(fresh));
    if (found == nullptr || *found == fresh.id) continue;
    const std::string& old_id = *found;
    if (capture_record_lookup(&after, old_id)) continue;
    if (!known.contains(fresh.id) && takes_place_of(old_id, fresh.id)) {
      left.replaced.push_back({old_id, fresh.id});
    } else {
      left.gone.push_back(old_id);
    }
  }
  for (const auto& [below, id] : earlier.by_path) {
    std::string path = join_path(root, below);
    if (listed_paths.contains(path) || capture_record_lookup(&after, id)) continue;
    vanished.by_path.insert_or_assign(std::move(path), VanishedCaptures::Entry{id, ended, 0, 0});
  }
  return left;
}

std::vector<std::string> expire_vanished(VanishedCaptures& vanished, Clock::time_point now) {
  std::vector<std::string> gone;
  let_go(vanished, gone, [&](const auto& entry) { return now - entry.second.since > kReplacementWindow; });
  return gone;
}

std::optional<Clock::time_point> next_expiry(const VanishedCaptures& vanished) {
  std::optional<Clock::time_point> first;
  for (const auto& [path, entry] : vanished.by_path) {
    if (!first || entry.since < *first) first = entry.since;
  }
  if (first) *first += kReplacementWindow;
  return first;
}

}  // namespace glimbra::library
