// Bringing back the guarded stores (metadata, collections, rules) whose files could not be read: the list
// of their read-problem texts, what the stores_status command answers, and the poller that announces a recovery.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/json.h"
#include "stores/store_file.h"

namespace glimbra {

// One guarded store as the recovery code sees it; the owner supplies both calls.
struct GuardedStore {
  std::string_view noun;  // kMetadataNoun, kCollectionsNoun or kRulesNoun
  // The store's current problem, read under the mutex that guards it (none: the store is readable).
  std::function<std::optional<StoreProblem>()> problem;
  // Reads the file again if the store has a problem (ensure_metadata_loaded, ensure_collections_loaded,
  // lock_rules_store), and saves again if its saves failed; its outcome is not needed here.
  std::function<void()> retry;
  // Optional, for a store that saves in the background: the save-problem text while memory holds changes
  // that could not be written. Counts as a problem like an unreadable file.
  std::function<std::optional<std::string>()> save_problem = {};
  // Optional: what the user should know about the store's file although the store works (entries left out
  // when it was read, or the whole file set aside). Shown by stores_status; not a problem.
  std::function<std::optional<std::string>()> notice = {};
};

// The notice of a store whose file was not read whole (store_file_notice), told by `state` as read under the
// store's own `mutex`.
template <class Mutex>
std::function<std::optional<std::string>()> store_file_notice_of(std::string_view noun, Mutex& mutex,
                                                                 const StoreFileState& state) {
  return [noun, &mutex, &state]() -> std::optional<std::string> {
    std::lock_guard lock(mutex);
    return store_file_notice(noun, state);
  };
}

inline constexpr std::chrono::milliseconds kStoresPollInterval{3000};

// The problem texts of the stores that cannot be read or saved now, in the order given (metadata,
// collections, rules): the read problem, else the save problem. Takes each store's mutex in turn, never
// two at once, and touches no file.
std::vector<std::string> store_problems(std::span<const GuardedStore> stores);

// What the stores_status command answers: one more attempt at every store with a problem, then, store by store,
// its problem text and its notice as a JSON array. Announces nothing and starts no rules run.
Json stores_status_texts(std::span<const GuardedStore> stores);

// Tells whoever shows the stores that they can all be read again (the program sends the page an event).
using RecoveryAnnouncer = std::function<void()>;

// One check of the poller: when some store cannot be read, retries them all, and if none is left
// unreadable announces it and starts a rules run. Returns whether it announced.
bool stores_recovery_check(std::span<const GuardedStore> stores, const RecoveryAnnouncer& announce,
                           const std::function<void()>& start_rules_run);

// Adds the text unless it was said already: work that waits for a store (records carried to new ids, moves left
// for the next start) fails with that store's own problem, which is said once.
template <class List>
void say_once(List& texts, std::optional<std::string> text) {
  if (!text || std::find(texts.begin(), texts.end(), *text) != texts.end()) return;
  texts.push_back(std::move(*text));
}

using Sleeper = std::function<void(std::chrono::milliseconds)>;

// The poller's loop: sleep the interval, check, until `stop` is requested. Nothing escapes it: a failing check is
// dropped and the next one comes on time.
void run_stores_recovered_poller(std::span<const GuardedStore> stores, const RecoveryAnnouncer& announce,
                                 const std::function<void()>& start_rules_run, const Sleeper& sleep,
                                 const std::stop_token& stop);

// The poller on its own thread "stores-recovery", from its start until it is destroyed. Destroying it stops the
// thread, a sleep cut short, and waits for it: nothing it calls is used once its owner has let it go.
class StoresRecoveredPoller {
 public:
  // Throws std::system_error when the thread cannot be created.
  StoresRecoveredPoller(std::vector<GuardedStore> stores, RecoveryAnnouncer announce,
                        std::function<void()> start_rules_run);

 private:
  std::jthread thread_;
};

}  // namespace glimbra
