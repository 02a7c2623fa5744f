/*
 * Copies the shared duplicates state for the page and waits for the check threads to end. A
 * snapshot is copied under the state's mutex, the JSON is then built from that copy without the
 * lock, and the wait sleeps on threads_changed until the thread count reaches zero.
 */
#include "duplicates/duplicates_state.h"

namespace glimbra::duplicates {

DuplicatesSnapshot duplicate_groups_snapshot(DuplicatesState& state) {
  // The copy is made under the lock, so it cannot interleave with a writer that takes the same
  // mutex.
  std::lock_guard lock(state.mutex);
  return DuplicatesSnapshot{state.groups, state.stats, state.is_checking, state.has_checked};
}

Json duplicates_snapshot_json(const DuplicatesSnapshot& snapshot) {
  Json groups = Json::array();
  for (const HashGroup& group : snapshot.groups) {
    Json members = Json::array();
    for (const HashGroupMember& member : group.members) {
      Json entry{{"id", member.id}, {"fileSize", member.file_size}, {"modifiedAt", member.modified_at}};
      if (member.same_file_as) entry["sameFileAs"] = *member.same_file_as;
      members.push_back(std::move(entry));
    }
    groups.push_back(Json{{"hash", group.hash}, {"fileSize", group.file_size}, {"members", std::move(members)}});
  }
  const DuplicatesStats& stats = snapshot.stats;
  return Json{{"groups", std::move(groups)},
              {"isChecking", snapshot.is_checking},
              {"hasChecked", snapshot.has_checked},
              {"stats",
               {{"captures", stats.captures},
                {"candidates", stats.candidates},
                {"hashed", stats.hashed},
                {"fromCache", stats.from_cache},
                {"onlineOnly", stats.online_only},
                {"unreadable", stats.unreadable},
                {"millis", stats.millis}}}};
}

bool wait_duplicates_threads_ended(DuplicatesState& state, std::chrono::milliseconds timeout) {
  std::unique_lock lock(state.mutex);
  // The predicate is tested again after each wake, so a signal sent while threads is still above
  // zero keeps the wait going. The result is the predicate's value, which is true at once if
  // threads is already zero.
  return state.threads_changed.wait_for(lock, timeout, [&] { return state.threads == 0; });
}

}  // namespace glimbra::duplicates
