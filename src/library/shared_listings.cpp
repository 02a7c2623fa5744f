/*
 * Lets each library ask whether another library lists a capture id or dropped it lately. Each
 * library's entry keeps its published snapshot and the ids that left it. Leaving ids are stamped
 * with the counter `step_`, which pass_started and published both advance. A left id stays until
 * every other library has published a pass whose start stamp is later than that leaving stamp.
 */
#include "library/shared_listings.h"

#include <algorithm>

#include "library/library.h"

namespace glimbra::library {

void SharedListings::pass_started(std::uint64_t holder) {
  std::lock_guard lock(mutex_);
  listings_[holder].started = ++step_;
}

void SharedListings::published(std::uint64_t holder, std::shared_ptr<const LibrarySnapshot> snapshot) {
  std::lock_guard lock(mutex_);
  Listing& mine = listings_[holder];
  // On a library's first publish nothing counts as left, and a snapshot that is the same pointer
  // as before is not walked.
  if (mine.snapshot && snapshot && mine.snapshot != snapshot) {
    // Both lists are sorted by id: one walk finds the ids that left.
    const std::vector<CapturePtr>& before = mine.snapshot->captures.records();
    const std::vector<CapturePtr>& after = snapshot->captures.records();
    const std::uint64_t now = ++step_;
    std::size_t j = 0;
    for (const CapturePtr& was : before) {
      while (j < after.size() && after[j]->id < was->id) ++j;
      if (j == after.size() || after[j]->id != was->id) mine.left.insert_or_assign(was->id, now);
    }
  }
  if (snapshot) {
    // An id the new snapshot lists again no longer counts as left.
    std::erase_if(mine.left, [&](const auto& entry) { return capture_record_lookup(snapshot.get(), entry.first); });
  }
  mine.snapshot = std::move(snapshot);
  mine.ended = mine.started;
  forget_seen();
}

bool SharedListings::listed_by_another(std::uint64_t holder, std::string_view id) const {
  std::lock_guard lock(mutex_);
  return std::any_of(listings_.begin(), listings_.end(), [&](const auto& other) {
    if (other.first == holder) return false;
    const Listing& listing = other.second;
    return capture_record_lookup(listing.snapshot.get(), id) || listing.left.contains(std::string(id));
  });
}

bool listed_by_another(const std::shared_ptr<SharedListings>& listings, std::uint64_t holder, std::string_view id) {
  return listings && listings->listed_by_another(holder, id);
}

void SharedListings::release(std::uint64_t holder) {
  std::lock_guard lock(mutex_);
  listings_.erase(holder);
  forget_seen();
}

void SharedListings::forget_seen() {
  for (auto& mine : listings_) {
    std::erase_if(mine.second.left, [&](const auto& entry) {
      return std::all_of(listings_.begin(), listings_.end(), [&](const auto& other) {
        // Example: an id leaves at step 7 while another library's pass that started at step 5 is
        // running. That pass's publish sets its `ended` to 5, which keeps the id. Only the publish
        // of a pass started at step 9 or later lets it go. With no other library, the id goes at
        // once.
        return other.first == mine.first || other.second.ended > entry.second;
      });
    });
  }
}

}  // namespace glimbra::library
