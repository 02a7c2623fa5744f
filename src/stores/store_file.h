// The program's own JSON side stores on disk: whole-file reads, atomic replacement, setting aside a file
// that does not parse, and the sentence that tells the user why a store cannot be read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

#include "base/json.h"
#include "platform/file_stamp.h"

namespace glimbra {

// Why a store file that exists cannot be read.
enum class StoreProblem : std::uint8_t {
  InUse = 0,         // EBUSY, ETXTBSY
  AccessDenied = 1,  // EACCES, EPERM
  OpenFailed = 2,    // anything else
  // Larger than the reader takes (EFBIG), seen before a byte is read. Reading it again cannot help, so the
  // guarded stores set such a file aside instead of waiting for it.
  TooLarge = 3,
};

// The nouns of the guarded stores in the read-problem sentence.
inline constexpr std::string_view kSettingsNoun = "your settings";
inline constexpr std::string_view kMetadataNoun = "your favorites, tags, notes and Project looks";
inline constexpr std::string_view kCollectionsNoun = "your Collections";
inline constexpr std::string_view kRulesNoun = "your rules";

// The largest store file that read_store_file accepts; write_store_atomically never makes a larger one.
inline constexpr std::size_t kMaxStoreBytes = 256u << 20;

// The limit in force: kMaxStoreBytes, unless a test lowered it.
std::size_t max_store_bytes();

// Puts a lower limit in force for its lifetime, so tests can fill a store without writing 256 MiB.
class ScopedMaxStoreBytes {
 public:
  explicit ScopedMaxStoreBytes(std::size_t limit);
  ~ScopedMaxStoreBytes();
  ScopedMaxStoreBytes(const ScopedMaxStoreBytes&) = delete;
  ScopedMaxStoreBytes& operator=(const ScopedMaxStoreBytes&) = delete;

 private:
  std::size_t previous_;
};

// The outcome of reading a store file: it does not exist, its bytes, or why it cannot be read.
struct StoreMissing {
  bool operator==(const StoreMissing&) const = default;
};
using StoreRead = std::variant<StoreMissing, std::string, StoreProblem>;

// Reads the whole file; a leading UTF-8 byte-order mark is dropped. A missing file or folder on the way
// (ENOENT, ENOTDIR) is StoreMissing. A file above max_store_bytes() is TooLarge, told by its size before
// anything is read (or by the bytes read, for one that grows meanwhile).
StoreRead read_store_file(const std::filesystem::path& path);

// The same with a lower size limit (a larger file is TooLarge), filling `stamp`, when given, with the
// stamp of the file that was read.
StoreRead read_store_file(const std::filesystem::path& path, std::size_t max_bytes, platform::FileStamp* stamp);

// The problem that an errno value of a failed read stands for.
StoreProblem store_problem_for(int error_number);

// Replaces the file with exactly `bytes` (refused with EFBIG above kMaxStoreBytes): creates missing folders (0700),
// writes <name>.json.tmp (0600), fsyncs it, renames it over the target and fsyncs the folder, all under the file's
// write lock. Returns the first error met (empty on success); the target is unchanged unless the rename happened, and a
// failed temporary file is removed. Bytes that the reader would refuse (more than
// max_store_bytes()) are not written at all: EFBIG.
std::error_code write_store_atomically(const std::filesystem::path& path, std::string_view bytes);

// The bytes of a text kept in pieces.
std::size_t pieces_size(std::span<const std::string_view> pieces);

// The same for a text kept in pieces, written one after the other with gathered writes. The file replaced
// keeps a second name until remove_replaced_store_copy, so this call does not wait while a large file's
// blocks are freed.
std::error_code write_store_atomically(const std::filesystem::path& path, std::span<const std::string_view> pieces);

// Frees what the write above kept of the file it replaced, and what a process that ended before doing so
// left behind.
void remove_replaced_store_copy(const std::filesystem::path& path);

// The lock that serialises every write of one store file, from its temporary file to its rename.
std::mutex& store_write_mutex(const std::filesystem::path& path);

// Puts "version": 1 first in a store's top-level object (the object of the metadata, collections and
// rules files); entries already in the object follow it, an existing "version" is replaced.
void write_store_version(Json& object);

// Moves a file that read but did not parse out of the way, within its folder, to
// "<store_name>.corrupt-<seconds since 1970>.json", or "...-<seconds>-<n>.json" when that name is taken:
// it never replaces another file. Whether it was moved; a failure leaves the file where it was.
bool set_aside_corrupt_store(const std::filesystem::path& path, std::string_view store_name);
bool set_aside_corrupt_store(const std::filesystem::path& path, std::string_view store_name, std::int64_t seconds);

// Keeps a copy of the file as it stands under the set-aside name of set_aside_corrupt_store, never
// replacing another file, and leaves the store itself in place: for a file that parsed but held entries
// the reader had to leave out, before the first write that would drop them. A missing file needs no copy.
std::error_code keep_store_copy(const std::filesystem::path& path, std::string_view store_name);
std::error_code keep_store_copy(const std::filesystem::path& path, std::string_view store_name, std::int64_t seconds);

// "Glimbra Pro can’t read {noun} right now because {reason}. ..." for the problem's reason.
std::string read_problem_text(std::string_view noun, StoreProblem problem);

// "Glimbra Pro can’t save {noun} right now: {error}. ..." for a store whose saves in the background keep
// failing while it goes on working from memory.
std::string save_problem_text(std::string_view noun, const std::error_code& error);

// "Glimbra Pro couldn’t read part of {noun}, ..." for a store whose file held entries that were left out.
std::string dropped_entries_text(std::string_view noun);

// What a guarded store's loader met in its file besides the entries it kept; the user hears of all but Whole.
enum class StoreFileState : std::uint8_t {
  Whole,        // read whole, or missing
  PartLeftOut,  // entries (or the earlier value of a repeated key) that could not be kept were left out
  SetAside,     // did not parse: moved aside, the store started empty
  TooLarge,     // above the read limit: moved aside unread, the store started empty
};

// The notice of a store whose file is in that state, none for Whole: dropped_entries_text for PartLeftOut,
// "Glimbra Pro couldn’t read {noun}, so it is working without them. ..." for SetAside, and the same with
// "because the file where it keeps them is too large" for TooLarge.
std::optional<std::string> store_file_notice(std::string_view noun, StoreFileState state);

// How a guarded store's file stands after its load: its state, and whether a copy of it must be kept
// (keep_store_copy) before the first save replaces it.
struct StoreLoadNote {
  StoreFileState state = StoreFileState::Whole;
  bool copy_before_write = false;
};

// The note for a file whose entries were all kept (Whole) or not all (PartLeftOut, with a copy before the
// first save).
StoreLoadNote entries_note(bool left_some_out);

// Sets aside a guarded store's file that did not parse (`state` SetAside) or was too large (TooLarge) and
// notes it. A file that could not be moved stays in place, so a copy of it is kept before the first save.
StoreLoadNote set_aside_unusable_store(const std::filesystem::path& path, std::string_view store_name,
                                       StoreFileState state);

// The loader of a guarded store: reads the file and gives what `parse(text, left_some_out)` makes of its text,
// none when the text does not parse. A missing file gives `empty`, and so does a file set aside because it did
// not parse or was too large; any other problem is returned. `noted`, when given, tells what the user is told of
// the file.
template <class T, class Parse>
std::variant<T, StoreProblem> load_guarded_store(const std::filesystem::path& path, std::string_view store_name,
                                                 const T& empty, Parse&& parse, StoreLoadNote* noted) {
  StoreLoadNote ignored;
  StoreLoadNote& note = noted != nullptr ? *noted : ignored;
  note = {};
  StoreRead read = read_store_file(path);
  if (const auto* problem = std::get_if<StoreProblem>(&read)) {
    if (*problem != StoreProblem::TooLarge) return *problem;
    note = set_aside_unusable_store(path, store_name, StoreFileState::TooLarge);
    return empty;
  }
  const auto* text = std::get_if<std::string>(&read);
  if (text == nullptr) return empty;
  bool left_some_out = false;
  std::optional<T> content = parse(*text, left_some_out);
  if (!content) {
    note = set_aside_unusable_store(path, store_name, StoreFileState::SetAside);
    return empty;
  }
  note = entries_note(left_some_out);
  return std::move(*content);
}

}  // namespace glimbra
