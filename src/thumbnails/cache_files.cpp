/*
 * Keeps thumbnails as files named by capture id, modification time, file size and thumbnail size,
 * so a changed capture gets a new name and its old file is no longer read. Reads check the size
 * and both image ends before serving. Stores go through platform::replace_file and keep an index
 * of names by id, which is built lazily from one folder listing under names_mutex. The folder's
 * byte total is cached under size_mutex; store, prune and clear invalidate it.
 */
#include "thumbnails/cache_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/atomic_write.h"
#include "platform/file_calls.h"
#include "platform/regular_file.h"

namespace glimbra::thumbnails {

namespace fs = std::filesystem;

namespace {

// A thumbnail is at most 960 x 1344 px; anything far larger in the folder is not ours.
constexpr off_t kMaxCacheFileBytes = 64 * 1024 * 1024;

bool ends_with(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// A cut-off store (a crash before the data reached the disk) leaves a prefix or nothing: both ends must be intact.
bool is_complete_image(std::string_view bytes) {
  static constexpr unsigned char kPngHead[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  static constexpr unsigned char kPngTail[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  // The PNG test needs 20 bytes, the 8-byte signature plus the 12-byte IEND chunk; anything else
  // must open with the JPEG start marker FF D8 and close with the end marker FF D9.
  if (bytes.size() >= 20 && std::memcmp(b, kPngHead, 8) == 0) {
    return std::memcmp(b + bytes.size() - 12, kPngTail, 12) == 0;
  }
  return bytes.size() >= 4 && b[0] == 0xFF && b[1] == 0xD8 && b[bytes.size() - 2] == 0xFF &&
         b[bytes.size() - 1] == 0xD9;
}

std::optional<std::string> read_small_file(const fs::path& path) {
  const platform::OpenedFile opened = platform::open_regular_file(path.string());
  if (opened.fd < 0) return std::nullopt;
  std::optional<std::string> result;
  const std::optional<platform::FileStatus> status = platform::regular_file_status(opened.fd);
  // A file whose size cannot be read, or is above the cap, is a miss and is not read.
  if (status && status->size <= uint64_t(kMaxCacheFileBytes)) {
    std::string bytes(size_t(status->size), '\0');
    size_t got = 0;
    while (got < bytes.size()) {
      const ssize_t n = platform::file_calls().read(opened.fd, bytes.data() + got, bytes.size() - got);
      // A read interrupted by a signal is retried; an error or an early end of file stops the
      // loop, and the short result then yields nothing.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += size_t(n);
    }
    if (got == bytes.size()) result = std::move(bytes);
  }
  platform::file_calls().close(opened.fd);
  return result;
}

// Regular entries of the folder's own level: not folders, not symbolic links.
template <typename Visit>
bool for_each_plain_entry(const fs::path& folder, Visit visit) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  // Only a failure to open the folder returns false; an error while stepping through it ends the
  // walk but still returns true.
  if (ec) return false;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::error_code type_ec;
    const fs::file_status status = it->symlink_status(type_ec);
    if (type_ec || fs::is_directory(status) || fs::is_symlink(status)) continue;
    visit(*it);
  }
  return true;
}

// Fills the index from one listing of the folder; the caller holds the names mutex. A folder that cannot be
// listed yet (not made before the first store) holds no thumbnails.
void list_names_locked(ThumbnailState& state) {
  if (state.names_listed) return;
  // Set before listing, so a folder that fails to list is not listed again; names are added later
  // as stores record them.
  state.names_listed = true;
  for_each_plain_entry(state.cache_folder, [&](const fs::directory_entry& entry) {
    std::string name = entry.path().filename().string();
    if (const auto id = cache_name_id(name)) state.names_by_id[std::string(*id)].push_back(std::move(name));
  });
}

}  // namespace

std::string thumbnail_cache_name(const std::string& id, int64_t modified_at, uint64_t file_size, ThumbnailSize size) {
  return id + "-" + std::to_string(modified_at) + "-" + std::to_string(file_size) + "-" + size_text(size);
}

std::string thumbnail_cache_name(const ThumbnailSource& capture, ThumbnailSize size) {
  return thumbnail_cache_name(capture.id, capture.modified_at, capture.file_size, size);
}

const char* thumbnail_content_type(std::string_view bytes) {
  return bytes.size() >= 4 && bytes.substr(0, 4) == "\x89PNG" ? "image/png" : "image/jpeg";
}

std::optional<EncodedThumbnail> read_cached_thumbnail(const ThumbnailState& state, const ThumbnailSource& capture,
                                                      ThumbnailSize size) {
  auto bytes = read_small_file(state.cache_folder / thumbnail_cache_name(capture, size));
  // A file that fails is_complete_image, such as one cut off mid-write, gives nothing, just as a
  // missing one does.
  if (!bytes || !is_complete_image(*bytes)) return std::nullopt;
  std::string type = thumbnail_content_type(*bytes);
  return EncodedThumbnail{std::move(*bytes), std::move(type)};
}

bool store_thumbnail(ThumbnailState& state, const ThumbnailSource& capture, ThumbnailSize size,
                     const std::string& bytes) {
  std::error_code ec;
  fs::create_directories(state.cache_folder, ec);
  if (ec || !fs::is_directory(state.cache_folder, ec)) return false;
  invalidate_thumbnail_cache_size(state);
  const std::string name = thumbnail_cache_name(capture, size);
  // A thumbnail lost in a crash is made again; one cut off under its name would be served, so only the
  // file's own bytes are synced before the rename, not the folder after it.
  if (!platform::replace_file(state.cache_folder / name, bytes, platform::TemporaryName::Unique,
                              platform::NameDurability::MayBeLost)) {
    remove_old_thumbnails(state, capture, size);
  }
  // Invalidated again after writing, so a size counted while the file was being written is not
  // kept.
  invalidate_thumbnail_cache_size(state);
  return true;
}

void remove_old_thumbnails(ThumbnailState& state, const ThumbnailSource& capture, ThumbnailSize size) {
  const std::string current = thumbnail_cache_name(capture, size);
  const std::string suffix = std::string("-") + size_text(size);
  std::lock_guard lock(state.names_mutex);
  list_names_locked(state);
  std::vector<std::string>& names = state.names_by_id[capture.id];
  // Only names with this size's suffix that differ from the current name are deleted; each such
  // name leaves the index whether or not unlink succeeds.
  std::erase_if(names, [&](const std::string& name) {
    if (name == current || !ends_with(name, suffix)) return false;
    platform::file_calls().unlink((state.cache_folder / name).c_str());
    return true;
  });
  // The current name is recorded once, so later removals and forget_cached_name can find it.
  if (std::find(names.begin(), names.end(), current) == names.end()) names.push_back(current);
}

std::optional<std::string_view> cache_name_id(std::string_view name) {
  std::string_view rest;
  // A name matching neither size suffix leaves rest empty, and the digit loop below then rejects
  // it.
  for (const ThumbnailSize size : {ThumbnailSize::grid, ThumbnailSize::inspector}) {
    const std::string suffix = std::string("-") + size_text(size);
    if (ends_with(name, suffix)) rest = name.substr(0, name.size() - suffix.size());
  }
  // "<id>-<modifiedAt>-<fileSize>", the time possibly below zero.
  for (int field = 0; field < 2; ++field) {
    size_t digits = 0;
    while (digits < rest.size() && rest[rest.size() - 1 - digits] >= '0' && rest[rest.size() - 1 - digits] <= '9')
      ++digits;
    if (digits == 0 || digits == rest.size()) return std::nullopt;
    rest.remove_suffix(digits);
    // A negative time leaves two dashes: "a--5-100" becomes "a--5" after its size field and dash
    // go, then "a--"; one dash goes here and the other below, giving "a".
    if (field == 1 && rest.size() >= 2 && rest.substr(rest.size() - 2) == "--") rest.remove_suffix(1);
    if (rest.back() != '-') return std::nullopt;
    rest.remove_suffix(1);
  }
  if (rest.empty()) return std::nullopt;
  return rest;
}

void index_thumbnail_cache(ThumbnailState& state) {
  std::lock_guard lock(state.names_mutex);
  list_names_locked(state);
}

void forget_cached_name(ThumbnailState& state, const std::string& name) {
  const auto id = cache_name_id(name);
  if (!id) return;
  std::lock_guard lock(state.names_mutex);
  const auto found = state.names_by_id.find(std::string(*id));
  if (found == state.names_by_id.end()) return;
  std::erase(found->second, name);
  if (found->second.empty()) state.names_by_id.erase(found);
}

uint64_t thumbnail_cache_size(ThumbnailState& state) {
  {
    std::lock_guard lock(state.size_mutex);
    if (state.cached_size) return *state.cached_size;
  }
  uint64_t total = 0;
  const bool listed = for_each_plain_entry(state.cache_folder, [&](const fs::directory_entry& entry) {
    std::error_code size_ec;
    const uintmax_t size = entry.file_size(size_ec);
    if (!size_ec) total += uint64_t(size);
  });
  // A folder that cannot be listed counts as 0 and nothing is cached, so the next call tries
  // again.
  if (!listed) return 0;
  std::lock_guard lock(state.size_mutex);
  state.cached_size = total;
  return total;
}

uint64_t clear_thumbnail_cache(ThumbnailState& state) {
  invalidate_thumbnail_cache_size(state);
  {
    std::lock_guard lock(state.names_mutex);
    for_each_plain_entry(state.cache_folder,
                         [](const fs::directory_entry& entry) { platform::file_calls().unlink(entry.path().c_str()); });
    state.names_by_id.clear();
    // The folder was just emptied, so an empty index counts as listed and needs no fresh listing.
    state.names_listed = true;
  }
  // The cache was invalidated above, so this counts the folder again, including any file that
  // could not be deleted.
  return thumbnail_cache_size(state);
}

}  // namespace glimbra::thumbnails
