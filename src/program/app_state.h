// The application state that the shell manages for the back end: the stores, the update state, the slot of
// the open library and the counters that keep an update from replacing the program while files change.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "analytics/analytics_state.h"
#include "analytics/sender.h"
#include "collections/collections_store.h"
#include "duplicates/duplicates_state.h"
#include "duplicates/hash_cache.h"
#include "ipc/app_handle.h"
#include "library/library_handle.h"
#include "metadata/metadata_store.h"
#include "platform/mount_watch.h"
#include "program/captures_indexed.h"
#include "program/library_hooks.h"
#include "program/pending_carries.h"
#include "program/screenshots_source.h"
#include "rules/rule_failures.h"
#include "rules/rules_run.h"
#include "rules/rules_store.h"
#include "rules/rules_worker.h"
#include "settings/folder_volumes.h"
#include "stores/store_recovery.h"
#include "thumbnails/job_queue.h"
#include "thumbnails/thumbnail_state.h"
#include "update/update_commands.h"

namespace glimbra {

// Shared so a queued job can tell whether the state is still there.
struct AppState : std::enable_shared_from_this<AppState> {
  AppState(MetadataStoreHandle metadata, std::shared_ptr<CollectionsStore> collections,
           std::shared_ptr<rules::RulesStore> rules)
      : metadata_store(std::move(metadata)), collections_store(std::move(collections)), rules_store(std::move(rules)) {}

  // Releasing it writes unsaved changes and ends the "metadata-save" thread.
  MetadataStoreHandle metadata_store;
  std::shared_ptr<CollectionsStore> collections_store;
  std::shared_ptr<rules::RulesStore> rules_store;
  // The pending update, the installing flag and whether updates are configured.
  std::shared_ptr<UpdateState> update;

  // The content-hash cache and the result of the last duplicate check, each under its own mutex (never held
  // together), shared with a running "duplicates" thread.
  std::shared_ptr<duplicates::HashCache> hash_cache;
  std::shared_ptr<duplicates::DuplicatesState> duplicates = std::make_shared<duplicates::DuplicatesState>();

  // The thumbnail cache folder with its remembered size, and the job stack of the running workers.
  std::shared_ptr<thumbnails::ThumbnailState> thumbnail_cache_state;
  std::shared_ptr<thumbnails::ThumbnailQueue> thumbnail_jobs;
  // A prune job is queued; pruning is allowed once the Screenshots source has been opened.
  std::shared_ptr<std::atomic<bool>> prune_pending = std::make_shared<std::atomic<bool>>(false);
  std::atomic<bool> prune_allowed{false};

  // The volume each chosen folder lay on when a pass last read it, kept in settings.json across runs.
  std::shared_ptr<library::RootVolumes> root_volumes =
      std::make_shared<library::RootVolumes>(library::VolumeMemory{remembered_folder_volume, remember_folder_volume});
  // The file ids the two libraries give files with a name in each (hard links), so each name is a capture of its own.
  std::shared_ptr<library::SharedFileIds> shared_file_ids = std::make_shared<library::SharedFileIds>();
  // What the two libraries list, so a capture moved from one folder into the other is that capture there.
  std::shared_ptr<library::SharedListings> shared_listings = std::make_shared<library::SharedListings>();
  std::mutex library_mutex;  // guards library_slot only, held just to copy or replace the handle
  std::shared_ptr<library::LibraryHandle> library_slot;
  ScreenshotsSource screenshots_source;
  CapturesIndexedSeen captures_indexed_seen;
  // The latest launch_state found the Glimbra folder unusable, so the page shows it unavailable; a change of the mounts
  // that makes it usable again is announced.
  std::atomic<bool> glimbra_folder_unusable_at_launch{false};
  // The user asked for the pending full rescan of the Glimbra folder; its sink takes the flag back.
  std::atomic<bool> manual_rescan_requested{false};
  // The rules run and statistics that the library sinks and commands call.
  LibraryHooks library_hooks;
  // The usage statistics: consent copy, queue and recording; its queue is read once by setup_app.
  std::shared_ptr<analytics::AnalyticsState> analytics;

  // Records of files written anew that could not follow them yet, tried again with the stores' problems.
  PendingCarries pending_carries;

  // The move journal left by the last run did not read and was set aside, or could not be finished and is kept for
  // the next start, with the failure that kept it where no store says so itself; written once by setup_app.
  bool move_journal_set_aside = false;
  bool move_journal_unfinished = false;
  std::optional<std::string> move_journal_problem;

  // Operations changing capture files right now; an update install refuses while it is not 0.
  std::atomic<std::uint64_t> file_work_count{0};
  // Held by a rules run for its whole length; guards no data.
  std::mutex rules_run_lock;
  // What each rule failed to do in the latest run, and the moves held back until their file or rule changes.
  rules::RuleFailures rule_failures;
  rules::HeldBackMoves held_back_moves;
  // The "rules" thread that runs rules after scans and store recovery; started by setup_app.
  std::unique_ptr<rules::RulesWorker> rules_worker;
  // An activity statistics pass is under way; a focus meanwhile starts no second one.
  std::shared_ptr<std::atomic<bool>> activity_pass_running = std::make_shared<std::atomic<bool>>(false);
  // The "statistics" thread, started by setup_app; it reads the libraries and stores, so it goes first.
  std::unique_ptr<analytics::StatisticsSender> statistics_sender;
  // The "mount-watch" thread (watch_mounts), which looks at the libraries and the Screenshots source, so it goes
  // before them all.
  std::unique_ptr<platform::MountWatch> mount_watch;
  // The "stores-recovery" thread, started by setup_app, which retries the stores, carries pending records, tells
  // the page and asks for rules runs: it goes first of all.
  std::unique_ptr<StoresRecoveredPoller> stores_poller;
};

// A new holder of the open Glimbra folder's library, or none.
std::shared_ptr<library::LibraryHandle> managed_library(AppState& state);

// True while capture files are being changed: a file operation counted, or a rules run holding its lock.
bool file_work_in_progress(AppState& state);

}  // namespace glimbra
