/*
 * Turns the guarded stores' states into texts for the user and drives the recovery poll.
 * problem_text gives a store's read problem before its save problem. store_problems gathers those
 * texts without retrying anything, while stores_status_texts first retries every store and then
 * adds each notice. stores_recovery_check retries only when some problem exists, and announces
 * only when a second look finds none. The poller's constructor runs that check on its own jthread.
 */
#include "stores/store_recovery.h"

#include <condition_variable>
#include <mutex>

#include "platform/threads.h"

namespace glimbra {

namespace {

void retry_all(std::span<const GuardedStore> stores) {
  for (const GuardedStore& store : stores) store.retry();
}

// A store both unreadable and failing its saves gives only the read-problem text; save_problem is
// optional, so it is tested before it is called.
std::optional<std::string> problem_text(const GuardedStore& store) {
  if (const auto problem = store.problem()) return read_problem_text(store.noun, *problem);
  if (store.save_problem) return store.save_problem();
  return std::nullopt;
}

}  // namespace

std::vector<std::string> store_problems(std::span<const GuardedStore> stores) {
  std::vector<std::string> texts;
  for (const GuardedStore& store : stores) say_once(texts, problem_text(store));
  return texts;
}

Json stores_status_texts(std::span<const GuardedStore> stores) {
  retry_all(stores);
  Json texts = Json::array();
  for (const GuardedStore& store : stores) {
    say_once(texts, problem_text(store));
    if (store.notice) say_once(texts, store.notice());
  }
  return texts;
}

bool stores_recovery_check(std::span<const GuardedStore> stores, const RecoveryAnnouncer& announce,
                           const std::function<void()>& start_rules_run) {
  // This first look only asks each store, so a tick with every store readable retries nothing.
  if (store_problems(stores).empty()) return false;
  retry_all(stores);
  // A store still unreadable after the retries means no announcement; the next tick tries again.
  if (!store_problems(stores).empty()) return false;
  announce();
  start_rules_run();
  return true;
}

void run_stores_recovered_poller(std::span<const GuardedStore> stores, const RecoveryAnnouncer& announce,
                                 const std::function<void()>& start_rules_run, const Sleeper& sleep,
                                 const std::stop_token& stop) {
  while (!stop.stop_requested()) {
    sleep(kStoresPollInterval);
    // Without this check, a stop requested during the sleep would still run one more check.
    if (stop.stop_requested()) break;
    try {
      stores_recovery_check(stores, announce, start_rules_run);
    } catch (...) {
      // A store's retry that throws (out of memory, say) must not end the poller; the next check retries.
    }
  }
}

StoresRecoveredPoller::StoresRecoveredPoller(std::vector<GuardedStore> stores, RecoveryAnnouncer announce,
                                             std::function<void()> start_rules_run)
    : thread_([stores = std::move(stores), announce = std::move(announce),
               start_rules_run = std::move(start_rules_run)](const std::stop_token& stop) {
        platform::set_current_thread_name("stores-recovery");
        const Sleeper sleep = [&stop](std::chrono::milliseconds interval) {
          std::mutex mutex;
          std::condition_variable_any stopped;
          std::unique_lock lock(mutex);
          // The predicate never holds, so the wait ends only at the interval or when stop is
          // requested, which cuts the sleep short on destruction.
          stopped.wait_for(lock, stop, interval, [] { return false; });
        };
        run_stores_recovered_poller(stores, announce, start_rules_run, sleep, stop);
      }) {}

}  // namespace glimbra
