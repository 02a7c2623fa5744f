#include "fileops/move_journal.h"

#include <algorithm>
#include <cerrno>

#include "base/json.h"
#include "collections/memberships.h"
#include "fileops/capture_ids.h"
#include "fileops/file_op_error.h"
#include "fileops/item_names.h"
#include "platform/dir_listing.h"
#include "platform/file_calls.h"
#include "platform/file_stamp.h"
#include "platform/folder_handle.h"
#include "platform/rename_without_replacing.h"
#include "platform/trash.h"
#include "stores/store_file.h"

namespace glimbra::fileops {

namespace {

namespace fs = std::filesystem;

struct InForce {
  std::mutex mutex;
  std::shared_ptr<MoveJournal> journal;
};

InForce& in_force() {
  static InForce state;
  return state;
}

// Paths are raw bytes, which JSON text cannot carry as they are: they go as hexadecimal.
std::string hex_of(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

std::optional<std::string> bytes_of(const std::string& hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  const auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = digit(hex[i]), low = digit(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
  }
  return out;
}

// The time an entry was written, where it is known: entries from before it was kept have none.
void put_written(Json& json, std::int64_t written_ns) {
  if (written_ns != 0) json["writtenNs"] = written_ns;
}

Json entry_json(const JournalledMove& move) {
  const platform::FileStamp& state = move.source_state;
  Json json{{"source", hex_of(move.source)},
            {"sourceDevice", static_cast<std::uint64_t>(state.device)},
            {"sourceInode", static_cast<std::uint64_t>(state.inode)},
            {"sourceSize", state.size},
            {"sourceModifiedNs", state.modified_ns},
            {"movingDevice", static_cast<std::uint64_t>(move.moving_device)},
            {"movingInode", static_cast<std::uint64_t>(move.moving_inode)},
            {"targetFolder", hex_of(move.target_folder)},
            {"root", hex_of(move.root)},
            {"oldId", move.old_id}};
  put_written(json, move.written_ns);
  return json;
}

Json rename_json(const JournalledRename& rename) {
  Json captures = Json::array();
  for (const RenamedCapture& capture : rename.captures) {
    captures.push_back(Json{{"oldId", capture.old_id}, {"below", hex_of(capture.below)}});
  }
  Json json{{"from", hex_of(rename.from)},
            {"to", hex_of(rename.to)},
            {"device", static_cast<std::uint64_t>(rename.device)},
            {"inode", static_cast<std::uint64_t>(rename.inode)},
            {"folder", rename.folder},
            {"root", hex_of(rename.root)},
            {"captures", std::move(captures)}};
  if (rename.folder) {
    json["projectId"] = rename.project_id;
    json["projectName"] = rename.project_name;
  }
  put_written(json, rename.written_ns);
  return json;
}

Json trash_json(const JournalledTrash& item) {
  Json json{{"path", hex_of(item.path)}, {"folder", item.folder}};
  put_written(json, item.written_ns);
  return json;
}

std::optional<std::string> text_at(const Json& json, const char* key) {
  const auto found = json.find(key);
  if (found == json.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

std::optional<std::string> bytes_at(const Json& json, const char* key) {
  const auto hex = text_at(json, key);
  return hex ? bytes_of(*hex) : std::nullopt;
}

std::optional<std::uint64_t> number_at(const Json& json, const char* key) {
  const auto found = json.find(key);
  if (found == json.end() || !found->is_number_unsigned()) return std::nullopt;
  return found->get<std::uint64_t>();
}

// The time the entry was written, 0 where it has none; none for a value of another kind.
std::optional<std::int64_t> written_at(const Json& json) {
  const auto found = json.find("writtenNs");
  if (found == json.end()) return 0;
  if (!found->is_number_integer()) return std::nullopt;
  return found->get<std::int64_t>();
}

std::optional<JournalledRename> rename_of(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  const auto from = bytes_at(json, "from"), to = bytes_at(json, "to"), root = bytes_at(json, "root");
  const auto device = number_at(json, "device"), inode = number_at(json, "inode");
  const auto folder = json.find("folder"), captures = json.find("captures");
  const auto written = written_at(json);
  if (!from || !to || !root || !device || !inode || folder == json.end() || !folder->is_boolean() ||
      captures == json.end() || !captures->is_array() || !written) {
    return std::nullopt;
  }
  JournalledRename rename{
      *from, *to, static_cast<dev_t>(*device), static_cast<ino_t>(*inode), folder->get<bool>(), *root, {}, {}, {}};
  rename.written_ns = *written;
  for (const Json& item : *captures) {
    if (!item.is_object()) return std::nullopt;
    const auto old_id = text_at(item, "oldId");
    const auto below = bytes_at(item, "below");
    if (!old_id || !below) return std::nullopt;
    rename.captures.push_back({*old_id, *below});
  }
  if (rename.folder) {
    const auto id = text_at(json, "projectId"), name = text_at(json, "projectName");
    if (!id || !name) return std::nullopt;
    rename.project_id = *id;
    rename.project_name = *name;
  }
  return rename;
}

std::optional<JournalledMove> entry_of(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  const auto number = [&](const char* key) -> std::optional<std::int64_t> {
    const auto found = json.find(key);
    if (found == json.end() || !found->is_number_integer()) return std::nullopt;
    return found->get<std::int64_t>();
  };
  const auto source = bytes_at(json, "source"), folder = bytes_at(json, "targetFolder"), root = bytes_at(json, "root");
  const auto old_id = text_at(json, "oldId");
  const auto device = number("sourceDevice"), inode = number("sourceInode"), size = number("sourceSize"),
             modified = number("sourceModifiedNs"), moving_device = number("movingDevice"),
             moving_inode = number("movingInode");
  const auto written = written_at(json);
  if (!source || !folder || !root || !old_id || !device || !inode || !size || !modified || !moving_device ||
      !moving_inode || !written) {
    return std::nullopt;
  }
  JournalledMove move;
  move.source = *source;
  move.target_folder = *folder;
  move.root = *root;
  move.old_id = *old_id;
  move.source_state.device = static_cast<dev_t>(*device);
  move.source_state.inode = static_cast<ino_t>(*inode);
  move.source_state.size = *size;
  move.source_state.modified_ns = *modified;
  move.moving_device = static_cast<dev_t>(*moving_device);
  move.moving_inode = static_cast<ino_t>(*moving_inode);
  move.written_ns = *written;
  return move;
}

std::optional<JournalledTrash> trash_of(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  const auto path = bytes_at(json, "path");
  const auto folder = json.find("folder");
  const auto written = written_at(json);
  if (!path || folder == json.end() || !folder->is_boolean() || !written) return std::nullopt;
  return JournalledTrash{*path, folder->get<bool>(), *written};
}

// The source as the journal saw it: the same file, size and modification time (its change time is not asked:
// a rename on one volume that fell back to a hard link changes it).
bool same_source(const std::optional<platform::FileStamp>& now, const platform::FileStamp& then) {
  return now && now->device == then.device && now->inode == then.inode && now->size == then.size &&
         now->modified_ns == then.modified_ns;
}

// Which of the names a move of `source_name` tries `name` is: 1 for the file's own name, n for "{stem} {n}.{ext}";
// none for any other name.
std::optional<unsigned> move_name_number(const std::string& source_name, const std::string& name) {
  if (name == source_name) return 1;
  const NameParts parts = split_file_name(source_name);
  const std::string head = parts.stem + " ";
  const std::string tail = parts.has_dot && !parts.extension.empty() ? "." + parts.extension : "";
  if (name.size() <= head.size() + tail.size() || !name.starts_with(head) || !name.ends_with(tail)) {
    return std::nullopt;
  }
  const std::string digits = name.substr(head.size(), name.size() - head.size() - tail.size());
  if (digits.size() > 4 || digits.front() == '0' ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  const auto n = static_cast<unsigned>(std::stoul(digits));
  if (n < 2 || numbered_name(parts, n) != name) return std::nullopt;
  return n;
}

// Whether the name is another capture's: a finished move never leaves metadata records under both ids (the carried
// record goes from the old id in the same save), so both holding one means the new name already belonged to a
// capture of its own, another name of the same file. Memberships tell nothing here: a crash between the writes of
// the collections and of the records leaves them under the new id while the record is still under the old.
bool records_of_another_capture(MetadataStore& metadata, const std::string& old_id, const std::string& new_id) {
  return new_id != old_id && !is_bare_record(metadata_get(metadata, new_id)) &&
         !is_bare_record(metadata_get(metadata, old_id));
}

// Finishes or drops one move; the id change to carry the records, when its file took its new name.
std::optional<IdChange> recover_one(const JournalledMove& move, MetadataStore& metadata, JournalRecovery& recovery) {
  const fs::path folder = move.target_folder;
  const fs::path source = move.source;
  const std::string source_name = source.filename().native();
  const platform::ListingResult listing = platform::read_directory_entries(folder.native());
  // The moved file by its identity, under a name the move gives whose capture has no records of its own; of two
  // such names (a hard link the user made) the one the move tries first.
  std::optional<fs::path> placed;
  std::optional<IdChange> change;
  unsigned placed_number = 0;
  for (const platform::DirectoryEntry& entry : listing.entries) {
    if (entry.name.empty() || entry.name[0] == '.') continue;
    if (entry.kind != platform::EntryKind::file || entry.device != move.moving_device ||
        entry.inode != move.moving_inode) {
      continue;
    }
    const std::optional<unsigned> number = move_name_number(source_name, entry.name);
    if (!number || (placed && *number > placed_number)) continue;
    const fs::path path = folder / entry.name;
    const std::string new_id = capture_id_for_path(move.root, path);
    if (records_of_another_capture(metadata, move.old_id, new_id)) continue;
    placed = path;
    change = IdChange{move.old_id, new_id, capture_place(move.root, path.native()), true};
    placed_number = *number;
  }
  for (const platform::DirectoryEntry& entry : listing.entries) platform::remove_stale_copy(folder, entry.name);
  const auto drop = [&recovery]() -> std::optional<IdChange> {
    ++recovery.dropped;
    return std::nullopt;
  };
  if (!placed || *placed == source) return drop();
  const std::optional<platform::FileStamp> now = platform::stamp_of_item(source);
  const std::optional<platform::FileStamp> target = platform::stamp_of_item(*placed);
  if (same_source(now, move.source_state)) {
    // On one volume a single rename gives the file its new name and takes its old one: a source still there
    // never moved, and the file under the new name is another link to it.
    if (move.moving_device == move.source_state.device && move.moving_inode == move.source_state.inode) {
      return drop();
    }
    // The copy was complete before it took its name; a target of another size is not the file that was moved.
    if (!target || target->size != move.source_state.size) return drop();
    if (platform::file_calls().unlink(source.c_str()) != 0) return drop();
    platform::sync_folder(source.parent_path());
  } else if (now) {
    // Something else is at the source now, or it was written to: both stay, and the records with the source.
    return drop();
  }
  ++recovery.finished;
  return *change;
}

// What a rename's old and new names hold now, read among their folder's entries by their exact names, so that
// where names are told apart without regard to case, one name does not pass for the other.
struct RenameNames {
  std::optional<platform::DirectoryEntry> at_old, at_new;
};

RenameNames names_of(const JournalledRename& rename) {
  const fs::path from = rename.from, to = rename.to;
  RenameNames names;
  for (platform::DirectoryEntry& entry : platform::read_directory_entries(to.parent_path().native()).entries) {
    if (entry.name == from.filename().native()) {
      names.at_old = std::move(entry);
    } else if (entry.name == to.filename().native()) {
      names.at_new = std::move(entry);
    }
  }
  return names;
}

// Whether the renamed item has its new name. The item itself still under its old name never took the new one (a
// file at the new name is another link to it); the item under the new name did. When neither name shows it, its
// volume may have numbered it anew since (FAT and exFAT do once an item leaves the cache): an item of its kind at
// the new name and nothing at the old one.
bool rename_took_place(const JournalledRename& rename, const RenameNames& names) {
  const auto is_it = [&](const std::optional<platform::DirectoryEntry>& entry) {
    return entry && entry->device == rename.device && entry->inode == rename.inode;
  };
  if (is_it(names.at_old)) return false;
  if (is_it(names.at_new)) return true;
  const platform::EntryKind kind = rename.folder ? platform::EntryKind::folder : platform::EntryKind::file;
  return names.at_new && names.at_new->kind == kind && !names.at_old;
}

// The empty item a rename held its new name with, where its process ended before the rename onto it: gone while
// the item stayed at its old name.
void remove_held_rename_name(const JournalledRename& rename) {
  if (rename.written_ns == 0) return;
  const RenameNames names = names_of(rename);
  if (!names.at_old || !names.at_new || rename_took_place(rename, names)) return;
  platform::remove_held_item(rename.to, rename.folder, rename.written_ns);
}

// The empty file a move held one of its names in the target folder with, where its process ended before the rename
// onto it: gone while the file it was for stayed and it is the one such file at the move's names (of two, neither
// is known to be the move's own).
void remove_held_move_name(const JournalledMove& move) {
  if (move.written_ns == 0) return;
  const fs::path source = move.source, folder = move.target_folder;
  const std::optional<platform::FileStamp> stayed = platform::stamp_of_item(source);
  if (!stayed || !stayed->regular) return;
  const std::string source_name = source.filename().native();
  std::vector<fs::path> held;
  for (const platform::DirectoryEntry& entry : platform::read_directory_entries(folder.native()).entries) {
    if (entry.name.empty() || entry.name[0] == '.' || !move_name_number(source_name, entry.name)) continue;
    // The file took one of its names: nothing holds another.
    if (entry.device == move.moving_device && entry.inode == move.moving_inode) return;
    if (platform::may_be_held_item(folder / entry.name, false, move.written_ns)) held.push_back(folder / entry.name);
  }
  if (held.size() == 1) platform::remove_held_item(held.front(), false, move.written_ns);
}

// What held a name in the Trash for an item on its way there, where its process ended before the item went.
void remove_held_trash_names(const JournalledTrash& item) {
  if (item.written_ns == 0) return;
  const fs::path path = item.path;
  const platform::HeldFolder folder =
      platform::FolderHandle::open_followed(path.has_parent_path() ? path.parent_path() : fs::path("."));
  if (!folder.folder) return;
  platform::clear_held_trash_names(folder.folder->fd(), path.filename().c_str(), path.c_str(), item.folder,
                                   item.written_ns);
}

// Where a process ended a step between taking its new name with an empty item of its own and the rename onto it,
// that item goes (recover_moves).
void remove_held_names(const JournalEntries& entries) {
  for (const JournalledMove& move : entries.moves) remove_held_move_name(move);
  for (const JournalledRename& rename : entries.renames) remove_held_rename_name(rename);
  for (const JournalledTrash& item : entries.trash) remove_held_trash_names(item);
}

// The entries as kept for a later start, which must not take what their steps held for an item of their own again:
// this start dealt with those, and other programs may since have made empty items at those names.
JournalEntries without_times(JournalEntries entries) {
  for (JournalledMove& move : entries.moves) move.written_ns = 0;
  for (JournalledRename& rename : entries.renames) rename.written_ns = 0;
  for (JournalledTrash& item : entries.trash) item.written_ns = 0;
  return entries;
}

// Whether the stores that the journal's entries need can be read; one that cannot says so itself.
bool stores_read(const JournalEntries& entries, MetadataStore& metadata, CollectionsStore& collections,
                 const RulesHooks& rules) {
  // Items on their way to the Trash have no records to follow.
  if (entries.moves.empty() && entries.renames.empty()) return true;
  if (ensure_metadata_loaded(metadata) || ensure_collections_loaded(collections)) return false;
  const bool projects_renamed = std::any_of(entries.renames.begin(), entries.renames.end(),
                                            [](const JournalledRename& rename) { return rename.folder; });
  return !projects_renamed || !rules.ensure_loaded || !rules.ensure_loaded();
}

// What the journal's moves and renames that took place ask to follow them: the captures' id changes and the projects
// renamed.
struct TookPlace {
  std::vector<IdChange> changes;
  std::vector<ProjectRename> projects;
};

// Finishes or drops each move and rename of the journal, counted in `recovery`.
TookPlace what_took_place(const JournalEntries& entries, MetadataStore& metadata, JournalRecovery& recovery) {
  TookPlace took_place;
  for (const JournalledMove& move : entries.moves) {
    if (auto change = recover_one(move, metadata, recovery)) took_place.changes.push_back(std::move(*change));
  }
  for (const JournalledRename& rename : entries.renames) {
    if (!rename_took_place(rename, names_of(rename))) {
      ++recovery.renames_dropped;
      continue;
    }
    ++recovery.renames_finished;
    const fs::path to = rename.to;
    for (const RenamedCapture& capture : rename.captures) {
      const fs::path now = capture.below.empty() ? to : to / capture.below;
      took_place.changes.push_back(
          {capture.old_id, capture_id_for_path(rename.root, now), capture_place(rename.root, now.native()), true});
    }
    if (rename.folder) {
      took_place.projects.push_back(ProjectRename{rename.project_id, rename.project_name,
                                                  capture_id_for_path(rename.root, to), item_name_text(to)});
    }
  }
  return took_place;
}

// What keeps the journal for the next start: the failure that no store says itself, if any.
struct Unfinished {
  std::optional<std::string> problem;
};

// The records follow the captures, and a project's look and the rules that name it follow the project; then the
// records are written. None when all of it is done.
std::optional<Unfinished> follow_what_took_place(const TookPlace& took_place, MetadataStore& metadata,
                                                 CollectionsStore& collections, const RulesHooks& rules) {
  if (!took_place.changes.empty()) {
    if (auto failure = rekey_captures(metadata, collections, took_place.changes).failure) return Unfinished{failure};
  }
  for (const ProjectRename& project : took_place.projects) {
    if (auto failure = carry_project_appearance(metadata, project.old_id, project.new_id)) return Unfinished{failure};
    if (rules.follow_project_rename) {
      if (auto failure = rules.follow_project_rename(project)) return Unfinished{failure};
    }
  }
  if (took_place.changes.empty() && took_place.projects.empty()) return std::nullopt;
  // The records' store says itself that it cannot save, and keeps trying.
  if (flush_metadata_if_dirty(metadata)) return Unfinished{};
  return std::nullopt;
}

}  // namespace

std::string move_journal_text(const JournalEntries& entries) {
  const auto list = [](const auto& items, const auto& item_text) {
    Json texts = Json::array();
    for (const auto& item : items) texts.push_back(item_text(item));
    return texts;
  };
  Json json{{"moves", list(entries.moves, entry_json)}};
  if (!entries.renames.empty()) json["renames"] = list(entries.renames, rename_json);
  if (!entries.trash.empty()) json["trash"] = list(entries.trash, trash_json);
  return json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::optional<JournalEntries> parse_move_journal(std::string_view text) {
  const auto json = parse_json_bounded(text, JsonLimits{});
  if (!json || !json->is_object() || !json->contains("moves")) return std::nullopt;
  // Each item of the list `key` read by `read_item` into `items`: false where the list or an item is malformed.
  // Journals written before renames or items on their way to the Trash were journalled have no such lists.
  const auto read = [&json](const char* key, const auto& read_item, auto& items) {
    const auto list = json->find(key);
    if (list == json->end()) return true;
    if (!list->is_array()) return false;
    for (const Json& item : *list) {
      auto entry = read_item(item);
      if (!entry) return false;
      items.push_back(std::move(*entry));
    }
    return true;
  };
  JournalEntries entries;
  if (!read("moves", entry_of, entries.moves) || !read("renames", rename_of, entries.renames) ||
      !read("trash", trash_of, entries.trash)) {
    return std::nullopt;
  }
  return entries;
}

std::error_code MoveJournal::write_locked() {
  JournalEntries all = left_;
  for (const auto& [token, move] : entries_) all.moves.push_back(move);
  for (const auto& [token, rename] : renames_) all.renames.push_back(rename);
  for (const auto& [token, item] : trash_) all.trash.push_back(item);
  if (all.empty()) {
    if (platform::file_calls().unlink(path_.c_str()) != 0 && errno != ENOENT) return {errno, std::generic_category()};
    return {};
  }
  return write_store_atomically(path_, move_journal_text(all));
}

template <class Entry>
std::vector<std::uint64_t> MoveJournal::add_to(std::vector<std::pair<std::uint64_t, Entry>>& list,
                                               const std::vector<Entry>& entries, std::error_code& error) {
  std::lock_guard lock(mutex_);
  const std::int64_t now = platform::wall_clock_ns();
  std::vector<std::uint64_t> tokens;
  for (const Entry& entry : entries) {
    tokens.push_back(next_token_++);
    list.emplace_back(tokens.back(), entry);
    list.back().second.written_ns = now;
  }
  error = write_locked();
  if (error) {
    std::erase_if(
        list, [&](const auto& entry) { return std::find(tokens.begin(), tokens.end(), entry.first) != tokens.end(); });
    tokens.clear();
  }
  return tokens;
}

std::vector<std::uint64_t> MoveJournal::add(const std::vector<JournalledMove>& moves, std::error_code& error) {
  return add_to(entries_, moves, error);
}

std::uint64_t MoveJournal::add_rename(const JournalledRename& rename, std::error_code& error) {
  const std::vector<std::uint64_t> tokens = add_to(renames_, std::vector<JournalledRename>{rename}, error);
  return tokens.empty() ? 0 : tokens.front();
}

std::vector<std::uint64_t> MoveJournal::add_trash(const std::vector<JournalledTrash>& items, std::error_code& error) {
  return add_to(trash_, items, error);
}

std::error_code MoveJournal::set_moving_file(std::uint64_t token, dev_t device, ino_t inode) {
  std::lock_guard lock(mutex_);
  for (auto& [own, move] : entries_) {
    if (own != token) continue;
    move.moving_device = device;
    move.moving_inode = inode;
  }
  return write_locked();
}

void MoveJournal::drop(const std::vector<std::uint64_t>& tokens) {
  if (tokens.empty()) return;
  std::lock_guard lock(mutex_);
  const auto listed = [&](const auto& entry) {
    return std::find(tokens.begin(), tokens.end(), entry.first) != tokens.end();
  };
  std::erase_if(entries_, listed);
  std::erase_if(renames_, listed);
  std::erase_if(trash_, listed);
  write_locked();
}

std::variant<JournalEntry, std::error_code> JournalEntry::begin(const JournalledRename& rename) {
  JournalEntry entry;
  entry.journal_ = move_journal();
  if (!entry.journal_) return entry;
  std::error_code error;
  entry.tokens_ = {entry.journal_->add_rename(rename, error)};
  if (error) return error;
  return entry;
}

std::variant<JournalEntry, std::error_code> JournalEntry::begin(const std::vector<JournalledTrash>& items) {
  JournalEntry entry;
  entry.journal_ = move_journal();
  if (!entry.journal_ || items.empty()) return entry;
  std::error_code error;
  entry.tokens_ = entry.journal_->add_trash(items, error);
  if (error) return error;
  return entry;
}

void JournalEntry::drop() const {
  if (journal_) journal_->drop(tokens_);
}

std::shared_ptr<MoveJournal> move_journal() {
  std::lock_guard lock(in_force().mutex);
  return in_force().journal;
}

void install_move_journal(std::shared_ptr<MoveJournal> journal) {
  std::lock_guard lock(in_force().mutex);
  in_force().journal = std::move(journal);
}

std::string move_journal_unfinished_text() {
  return "Glimbra Pro couldn\u2019t finish the moves under way when it last closed, so a capture moved then may show "
         "up without its favorites, tags and notes. It tries again the next time it starts.";
}

std::string move_journal_set_aside_text() {
  return "Glimbra Pro couldn\u2019t read its record of the moves under way when it last closed, so a capture moved "
         "then may show up twice, or without its favorites, tags and notes. The record is kept where it was, with "
         "\u201Ccorrupt\u201D in its name.";
}

JournalRecovery recover_moves(const fs::path& path, MetadataStore& metadata, CollectionsStore& collections,
                              const RulesHooks& rules) {
  JournalRecovery recovery;
  const StoreRead read = read_store_file(path);
  if (std::holds_alternative<StoreMissing>(read)) return recovery;
  std::optional<JournalEntries> parsed;
  if (const auto* text = std::get_if<std::string>(&read)) parsed = parse_move_journal(*text);
  if (!parsed) {
    // Never removed unread: what it recorded can still be looked at, and the next start reads it no more.
    recovery.set_aside = set_aside_corrupt_store(path, kMoveJournalStoreName);
    return recovery;
  }
  remove_held_names(*parsed);
  const auto keep = [&](std::optional<std::string> problem) {
    recovery.problem = std::move(problem);
    recovery.left = without_times(std::move(*parsed));
    return recovery;
  };
  if (!stores_read(*parsed, metadata, collections, rules)) return keep(std::nullopt);
  const TookPlace took_place = what_took_place(*parsed, metadata, recovery);
  if (auto unfinished = follow_what_took_place(took_place, metadata, collections, rules)) {
    return keep(std::move(unfinished->problem));
  }
  platform::file_calls().unlink(path.c_str());
  return recovery;
}

}  // namespace glimbra::fileops
