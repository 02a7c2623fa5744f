// The collections of the application state and collections.json: loading, the read problem, and the one
// edit procedure by which every change is made and written.
#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "collections/collection.h"
#include "stores/store_file.h"
#include "stores/store_recovery.h"

namespace glimbra {

inline constexpr std::string_view kCollectionsStoreName = "collections";

// Why a collection edit failed.
struct CollectionError {
  enum class Kind { EmptyName, NameTooLong, NameTaken, NotFound, Message };
  Kind kind;
  std::string text;  // the name for NameTaken, the finished sentence for Message

  static CollectionError empty_name() { return {Kind::EmptyName, {}}; }
  static CollectionError name_too_long() { return {Kind::NameTooLong, {}}; }
  static CollectionError name_taken(std::string name) { return {Kind::NameTaken, std::move(name)}; }
  static CollectionError not_found() { return {Kind::NotFound, {}}; }
  static CollectionError message(std::string text) { return {Kind::Message, std::move(text)}; }
};

std::string collection_error_text(const CollectionError& error);

// "Your Collections could not be saved: {error}" for a failed write.
CollectionError collections_save_failure(const std::error_code& error);

struct CollectionsStore {
  // Reads the file; a read problem leaves the list empty and the store unreadable.
  explicit CollectionsStore(std::filesystem::path path);

  const std::filesystem::path path;

  // Guards `read_problem`, `file_state` and every reading of the file; taken before `list_mutex`, never after
  // it.
  std::mutex load_mutex;
  std::optional<StoreProblem> read_problem;
  StoreFileState file_state = StoreFileState::Whole;  // what the user is told of the file read

  // Guards the list, which is always sorted by name, and `copy_before_write`; held by an edit through its
  // file write.
  std::mutex list_mutex;
  std::vector<Collection> collections;
  // The file read held collections that were left out (or could not be set aside), so a copy of it is kept
  // aside before the first write replaces it.
  bool copy_before_write = false;
};

// The collections that a file's text holds, in file order, those that do not read left out (and
// `dropped_some` set, when given, as it is for a repeated key, whose last value counts); none when the text is
// not an object holding a "collections" array (the file is then set aside).
std::optional<std::vector<Collection>> parse_collections_store_text(std::string_view text,
                                                                    bool* dropped_some = nullptr);

// The collections in file order; a missing file gives none; a file that is not an object holding a
// "collections" array, or is above the read limit, is set aside and gives none; collections that do not read
// are dropped. `note`, when given, tells which of these happened.
std::variant<std::vector<Collection>, StoreProblem> load_collections_store(const std::filesystem::path& path,
                                                                           StoreLoadNote* note = nullptr);

// Success (empty) or the read-problem text; reads the file again only while it could not be read.
std::optional<std::string> ensure_collections_loaded(CollectionsStore& store);

// The current read problem, without reading the file; none while the store is readable.
std::optional<StoreProblem> collections_read_problem(CollectionsStore& store);

// The store as the stores-recovered poller and stores_status see it: its read problem and the notice of a
// file that was not read whole. The store must outlive the result.
GuardedStore collections_guarded_store(CollectionsStore& store);

// The whole file text, pretty-printed, "version" first.
std::string collections_store_text(const std::vector<Collection>& collections);

std::error_code write_collections_store(const std::filesystem::path& path, const std::vector<Collection>& collections);

// A copy of the list, after one chance to read an unreadable file again.
std::vector<Collection> collections_snapshot(CollectionsStore& store);

// A change applied to a copy of the list: nothing on success, or why the edit fails.
using CollectionsChange = std::function<std::optional<CollectionError>(std::vector<Collection>& collections)>;

// Applies the change to a copy, sorts it, and when it differs from the list writes it (keeping a copy of a
// file whose collections were left out first) and only then puts it in place; the list mutex is held
// throughout. A file that would grow past max_store_bytes() is not written: the save failure, EFBIG.
std::optional<CollectionError> edit_collections(CollectionsStore& store, const CollectionsChange& change);

}  // namespace glimbra
