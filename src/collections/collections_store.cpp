/*
 * Keeps the Collections list in memory and persists it to its JSON store file. load_mutex guards
 * loading, the read problem and file_state; list_mutex guards the list and copy_before_write. A
 * read that failed, at construction or later, is stored and retried by ensure_collections_loaded
 * before each snapshot or edit, so a file readable again later is picked up. Edits run on a copy,
 * sort it, skip writing when nothing changed, call keep_store_copy before the first write when the
 * load asked for it, then write the file and only then replace the list held in memory.
 */
#include "collections/collections_store.h"

#include "platform/os_error.h"
#include "stores/store_json.h"

namespace glimbra {

std::string collection_error_text(const CollectionError& error) {
  switch (error.kind) {
    case CollectionError::Kind::EmptyName:
      return "Please enter a name for the Collection.";
    case CollectionError::Kind::NameTooLong:
      return "Please enter a shorter name for the Collection (at most 255 characters).";
    case CollectionError::Kind::NameTaken:
      return "A Collection named \u201C" + error.text + "\u201D already exists.";
    case CollectionError::Kind::NotFound:
      return "That Collection no longer exists.";
    case CollectionError::Kind::Message:
      return error.text;
  }
  // Reached only when kind holds a value outside the listed enumerators; the stored text is
  // returned.
  return error.text;
}

CollectionError collections_save_failure(const std::error_code& error) {
  return CollectionError::message("Your Collections could not be saved: " + platform::os_error_text(error));
}

std::optional<std::vector<Collection>> parse_collections_store_text(std::string_view text, bool* dropped_some) {
  return parse_store_list<Collection>(
      text, "collections", [](const Json& element) { return parse_collection(element); }, dropped_some);
}

std::variant<std::vector<Collection>, StoreProblem> load_collections_store(const std::filesystem::path& path,
                                                                           StoreLoadNote* note) {
  // The lambda fits the parser to the text-and-flag form load_guarded_store calls, passing the
  // flag on as dropped_some.
  return load_guarded_store(
      path, kCollectionsStoreName, std::vector<Collection>{},
      [](std::string_view text, bool& left_some_out) { return parse_collections_store_text(text, &left_some_out); },
      note);
}

// A failed load does not stop construction: the problem is stored and the list stays empty until a
// later ensure_collections_loaded succeeds. No lock is taken here, as the store is not yet shared.
CollectionsStore::CollectionsStore(std::filesystem::path path_in) : path(std::move(path_in)) {
  StoreLoadNote note;
  auto loaded = load_collections_store(path, &note);
  if (auto* list = std::get_if<std::vector<Collection>>(&loaded)) {
    collections = std::move(*list);
    // Sorted on load, so an edit that changes nothing compares equal position by position and
    // causes no write.
    sort_collections_by_name(collections);
    file_state = note.state;
    copy_before_write = note.copy_before_write;
  } else {
    read_problem = std::get<StoreProblem>(loaded);
  }
}

std::optional<std::string> ensure_collections_loaded(CollectionsStore& store) {
  std::lock_guard load_lock(store.load_mutex);
  // Only a store whose last read failed reads again; otherwise this returns at once.
  if (!store.read_problem) return std::nullopt;
  StoreLoadNote note;
  auto loaded = load_collections_store(store.path, &note);
  if (auto* problem = std::get_if<StoreProblem>(&loaded)) {
    store.read_problem = *problem;
    // The new problem replaces the old one, and its text reaches edit_collections, which returns
    // it as the failure.
    return read_problem_text(kCollectionsNoun, *problem);
  }
  auto& list = std::get<std::vector<Collection>>(loaded);
  sort_collections_by_name(list);
  {
    std::lock_guard list_lock(store.list_mutex);
    store.collections = std::move(list);
    store.copy_before_write = note.copy_before_write;
  }
  store.file_state = note.state;
  store.read_problem.reset();
  return std::nullopt;
}

std::optional<StoreProblem> collections_read_problem(CollectionsStore& store) {
  std::lock_guard load_lock(store.load_mutex);
  return store.read_problem;
}

// The lambdas hold the store by reference, so the store must outlive the returned GuardedStore.
GuardedStore collections_guarded_store(CollectionsStore& store) {
  GuardedStore guarded{kCollectionsNoun, [&store] { return collections_read_problem(store); },
                       [&store] { ensure_collections_loaded(store); }};
  guarded.notice = store_file_notice_of(kCollectionsNoun, store.load_mutex, store.file_state);
  return guarded;
}

std::string collections_store_text(const std::vector<Collection>& collections) {
  Json list = Json::array();
  for (const Collection& collection : collections) list.push_back(serialize_collection(collection));
  Json document = Json::object();
  write_store_version(document);
  document["collections"] = std::move(list);
  // Keys keep insertion order, so whatever write_store_version adds comes before "collections".
  return pretty_json_text(document);
}

std::error_code write_collections_store(const std::filesystem::path& path, const std::vector<Collection>& collections) {
  return write_store_atomically(path, collections_store_text(collections));
}

std::vector<Collection> collections_snapshot(CollectionsStore& store) {
  // Its result is ignored: when the read still fails, the snapshot is whatever list is held, empty
  // if none ever loaded.
  ensure_collections_loaded(store);
  std::lock_guard list_lock(store.list_mutex);
  // Returns a copy, so callers iterate without holding the lock.
  return store.collections;
}

std::optional<CollectionError> edit_collections(CollectionsStore& store, const CollectionsChange& change) {
  if (auto problem = ensure_collections_loaded(store)) return CollectionError::message(std::move(*problem));
  // list_mutex is held through the write, so edits run one at a time and no reader sees the list
  // between the file write and the swap.
  std::lock_guard list_lock(store.list_mutex);
  std::vector<Collection> copy = store.collections;
  // A failed change touched only the copy, so the list and the file stay as they were.
  if (auto failure = change(copy)) return failure;
  sort_collections_by_name(copy);
  // Renaming to the current name, for example, gives success with no write.
  if (collections_equal(copy, store.collections)) return std::nullopt;
  // The copy is kept once, before the first write after a load that asked for it; if keeping it
  // fails nothing is written, and the next edit tries again.
  if (store.copy_before_write) {
    if (const std::error_code error = keep_store_copy(store.path, kCollectionsStoreName)) {
      return collections_save_failure(error);
    }
    store.copy_before_write = false;
  }
  // On a write error the list in memory keeps its old value.
  if (const std::error_code error = write_collections_store(store.path, copy)) {
    return collections_save_failure(error);
  }
  store.collections = std::move(copy);
  return std::nullopt;
}

}  // namespace glimbra
