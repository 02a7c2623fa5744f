// What the capture and project commands work with: the stores, the two libraries, the counter of file work
// that keeps an update from replacing the program meanwhile, the statistics recorder, the rules' part in a
// project rename, the system's opener, and the duplicates' part in recycling extra copies.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "collections/collections_store.h"
#include "feature_events/feature_events.h"
#include "fileops/sources.h"
#include "ipc/host.h"
#include "metadata/metadata_store.h"

namespace glimbra::fileops {

// A project folder that got a new name (and perhaps a new id).
struct ProjectRename {
  std::string old_id, old_name, new_id, new_name;
};

// The rules' part in project commands; a hook left empty does nothing.
struct RulesHooks {
  // The rules store's read-problem text, or none when it reads.
  std::function<std::optional<std::string>()> ensure_loaded;
  // Rules that move captures into the renamed project follow it; the failure text, or none.
  std::function<std::optional<std::string>(const ProjectRename&)> follow_project_rename;
};

// Each answers the error text on failure, none on success.
struct Opener {
  std::function<std::optional<std::string>(const std::filesystem::path&)> open_path;
  std::function<std::optional<std::string>(const std::string&)> open_url;
  std::function<std::optional<std::string>(const std::filesystem::path&)> reveal_item;
};

// The duplicates' part in moving extra copies to the Trash; with the hook left empty, extras go without a check.
struct DuplicatesHooks {
  // Whether the capture `extra`, its file reached at `extra_path`, is still what the last duplicate check found:
  // a copy of the capture `keep`, whose file is at `keep_path`.
  std::function<bool(const std::string& keep, const std::filesystem::path& keep_path, const std::string& extra,
                     const std::filesystem::path& extra_path)>
      still_copies;
};

struct FileOpsContext {
  MetadataStore& metadata;
  CollectionsStore& collections;
  LibrarySources libraries;
  std::atomic<std::uint64_t>& file_work_count;
  StatisticsRecorder record;
  RulesHooks rules;
  Opener opener;
  DuplicatesHooks duplicates;
};

// A command's file work: counted from its start until it finishes (at the latest when it goes away), and its
// failures replied with "error_shown" recorded under the command's code (area "organise").
class CommandWork {
 public:
  CommandWork(const FileOpsContext& context, const char* error_code) : context_(context), error_code_(error_code) {
    ++context_.file_work_count;
  }
  ~CommandWork() { finish(); }
  CommandWork(const CommandWork&) = delete;
  CommandWork& operator=(const CommandWork&) = delete;

  CommandResult fail(const std::string& text) {
    finish();
    record_statistics(context_.record, error_shown_event("organise", error_code_));
    return CommandResult::failure(text);
  }
  // Stops counting; the statistics of a success come after it.
  void finish() {
    if (counting_) --context_.file_work_count;
    counting_ = false;
  }

 private:
  const FileOpsContext& context_;
  const char* error_code_;
  bool counting_ = true;
};

}  // namespace glimbra::fileops
