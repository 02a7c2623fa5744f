#include "stores/store_file.h"

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <map>
#include <memory>
#include <variant>

#include "base/clock.h"
#include "platform/atomic_write.h"
#include "platform/file_calls.h"
#include "platform/os_error.h"
#include "platform/rename_without_replacing.h"

namespace glimbra {

namespace {

namespace fs = std::filesystem;
using platform::file_calls;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

void close_quietly(int fd) { file_calls().close(fd); }

// Creates the folder and any missing folder above it, each 0700.
std::error_code create_folders(const fs::path& folder) {
  if (folder.empty()) return {};
  if (file_calls().mkdir(folder.c_str(), 0700) == 0) return {};
  const int first = errno;
  if (first == EEXIST) return {};
  if (first != ENOENT) return platform::os_error(first);
  const fs::path parent = folder.parent_path();
  if (parent == folder) return platform::os_error(first);
  if (auto error = create_folders(parent)) return error;
  if (file_calls().mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) return {};
  return platform::last_os_error();
}

// The file's bytes as they are, StoreMissing, or the errno of the failure (ENOTSUP for a file that is not
// a regular one, EFBIG for one above `max_bytes`). `stamp`, when given, receives the opened file's stamp.
using RawRead = std::variant<StoreMissing, std::string, int>;

RawRead read_raw(const fs::path& path, std::size_t max_bytes, platform::FileStamp* stamp) {
  // O_NONBLOCK keeps a FIFO in the store's place from blocking the open; such a file is refused below.
  const int fd = file_calls().open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return StoreMissing{};
    return errno;
  }
  const std::optional<platform::FileStamp> opened = platform::stamp_of_file(fd);
  if (!opened || !opened->regular) {
    close_quietly(fd);
    return ENOTSUP;
  }
  if (stamp != nullptr) *stamp = *opened;
  // Refused before a byte is read: a file far above the limit would otherwise cost a read of `max_bytes`.
  if (static_cast<std::uint64_t>(std::max<off_t>(opened->size, 0)) > max_bytes) {
    close_quietly(fd);
    return EFBIG;
  }
  std::string content;
  // The size is only a hint (the file may change while it is read), but it spares regrowing a big buffer.
  content.reserve(static_cast<std::size_t>(std::max<off_t>(opened->size, 0)));
  std::array<char, 65536> buffer;
  const std::size_t limit = max_bytes;
  for (;;) {
    const ssize_t got = file_calls().read(fd, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      close_quietly(fd);
      return error;
    }
    if (got == 0) break;
    if (content.size() + static_cast<std::size_t>(got) > limit) {
      close_quietly(fd);
      return EFBIG;
    }
    content.append(buffer.data(), static_cast<std::size_t>(got));
  }
  close_quietly(fd);
  return content;
}

// The set-aside name of a store file for the given second, with a number after it once that is taken.
fs::path aside_path(const fs::path& path, std::string_view store_name, std::int64_t seconds, int attempt) {
  std::string name = std::string(store_name) + ".corrupt-" + std::to_string(seconds);
  if (attempt > 0) name.append("-").append(std::to_string(attempt));
  return path.parent_path() / (name + ".json");
}

constexpr int kAsideAttempts = 1000;

std::atomic<std::size_t> store_size_limit{kMaxStoreBytes};

}  // namespace

std::size_t max_store_bytes() { return store_size_limit.load(std::memory_order_relaxed); }

ScopedMaxStoreBytes::ScopedMaxStoreBytes(std::size_t limit) : previous_(store_size_limit.exchange(limit)) {}

ScopedMaxStoreBytes::~ScopedMaxStoreBytes() { store_size_limit.store(previous_); }

StoreProblem store_problem_for(int error_number) {
  switch (error_number) {
    case EBUSY:
    case ETXTBSY:
      return StoreProblem::InUse;
    case EACCES:
    case EPERM:
      return StoreProblem::AccessDenied;
    case EFBIG:
      return StoreProblem::TooLarge;
    default:
      return StoreProblem::OpenFailed;
  }
}

StoreRead read_store_file(const fs::path& path) { return read_store_file(path, max_store_bytes(), nullptr); }

StoreRead read_store_file(const fs::path& path, std::size_t max_bytes, platform::FileStamp* stamp) {
  RawRead raw = read_raw(path, max_bytes, stamp);
  if (std::holds_alternative<StoreMissing>(raw)) return StoreMissing{};
  if (const int* error = std::get_if<int>(&raw)) return store_problem_for(*error);
  std::string content = std::move(std::get<std::string>(raw));
  if (content.starts_with(kByteOrderMark)) content.erase(0, kByteOrderMark.size());
  return content;
}

std::mutex& store_write_mutex(const fs::path& path) {
  static std::mutex registry_mutex;
  static std::map<std::string, std::unique_ptr<std::mutex>> registry;
  std::error_code ignored;
  fs::path key = fs::absolute(path, ignored).lexically_normal();
  if (key.empty()) key = path.lexically_normal();
  const std::lock_guard lock(registry_mutex);
  auto& slot = registry[key.native()];
  if (!slot) slot = std::make_unique<std::mutex>();
  return *slot;
}

namespace {

// What every store write checks first: a file the reader would refuse must never replace one it accepts, and
// the folder must be there.
std::error_code ready_to_write(const fs::path& path, std::size_t size) {
  if (size > max_store_bytes()) return std::make_error_code(std::errc::file_too_large);
  return create_folders(path.parent_path());
}

}  // namespace

std::size_t pieces_size(std::span<const std::string_view> pieces) {
  std::size_t size = 0;
  for (const std::string_view piece : pieces) size += piece.size();
  return size;
}

std::error_code write_store_atomically(const fs::path& path, std::string_view bytes) {
  if (auto error = ready_to_write(path, bytes.size())) return error;
  const std::lock_guard lock(store_write_mutex(path));
  return platform::replace_file(path, bytes, platform::TemporaryName::Shared);
}

std::error_code write_store_atomically(const fs::path& path, std::span<const std::string_view> pieces) {
  if (auto error = ready_to_write(path, pieces_size(pieces))) return error;
  const std::lock_guard lock(store_write_mutex(path));
  std::error_code error;
  std::optional<platform::FileReplacement> replacement =
      platform::FileReplacement::begin(path, platform::TemporaryName::Shared, error);
  if (!replacement) return error;
  if (auto written = replacement->write(pieces)) return written;
  return replacement->commit_keeping_replaced();
}

void remove_replaced_store_copy(const fs::path& path) { platform::remove_replaced_copy(path); }

void write_store_version(Json& object) {
  Json versioned = Json::object();
  versioned["version"] = 1;
  if (object.is_object()) {
    for (auto& [key, value] : object.items()) {
      if (key != "version") versioned[key] = std::move(value);
    }
  }
  object = std::move(versioned);
}

bool set_aside_corrupt_store(const fs::path& path, std::string_view store_name) {
  return set_aside_corrupt_store(path, store_name, unix_time_seconds());
}

bool set_aside_corrupt_store(const fs::path& path, std::string_view store_name, std::int64_t seconds) {
  const std::lock_guard lock(store_write_mutex(path));
  for (int attempt = 0; attempt < kAsideAttempts; ++attempt) {
    const fs::path target = aside_path(path, store_name, seconds, attempt);
    const std::error_code error = platform::rename_without_replacing(path, target);
    if (!error) {
      platform::sync_folder(path.parent_path());
      return true;
    }
    if (error != std::errc::file_exists) return false;
  }
  return false;
}

std::error_code keep_store_copy(const fs::path& path, std::string_view store_name) {
  return keep_store_copy(path, store_name, unix_time_seconds());
}

std::error_code keep_store_copy(const fs::path& path, std::string_view store_name, std::int64_t seconds) {
  const std::lock_guard lock(store_write_mutex(path));
  RawRead raw = read_raw(path, max_store_bytes(), nullptr);
  if (std::holds_alternative<StoreMissing>(raw)) return {};
  if (const int* error = std::get_if<int>(&raw)) return platform::os_error(*error);
  const std::string& bytes = std::get<std::string>(raw);
  // Written whole under a temporary name before it takes its own: a copy cut short by a kill or a full disk must
  // never pass for the user's data.
  for (int attempt = 0; attempt < kAsideAttempts; ++attempt) {
    const fs::path target = aside_path(path, store_name, seconds, attempt);
    // A name taken is passed over before the copy is written; the commit still refuses one taken meanwhile.
    std::error_code error;
    if (fs::exists(fs::symlink_status(target, error))) continue;
    std::optional<platform::FileReplacement> copy =
        platform::FileReplacement::begin(target, platform::TemporaryName::Unique, error);
    if (!copy) return error;
    error = copy->write(bytes);
    if (!error) error = copy->commit_new();
    if (error != std::errc::file_exists) return error;
  }
  return platform::os_error(EEXIST);
}

std::string read_problem_text(std::string_view noun, StoreProblem problem) {
  static constexpr std::array<std::string_view, 3> kReasons = {
      "another app is using the file where Glimbra Pro keeps it (often antivirus or backup software)",
      "the system is not letting Glimbra Pro open the file where it keeps it",
      "the system could not open the file where Glimbra Pro keeps it",
  };
  const auto index = static_cast<std::size_t>(problem);
  const std::string_view reason = index < kReasons.size() ? kReasons[index] : kReasons[2];
  std::string text = "Glimbra Pro can\u2019t read ";
  text += noun;
  text += " right now because ";
  text += reason;
  text +=
      ". Nothing has been lost, and nothing will be saved over it. Glimbra Pro keeps trying, and changes can be saved "
      "again as soon as it can read the file.";
  return text;
}

std::string save_problem_text(std::string_view noun, const std::error_code& error) {
  std::string text = "Glimbra Pro can\u2019t save ";
  text += noun;
  text += " right now: ";
  text += platform::os_error_text(error);
  text +=
      ". Your latest changes are kept only while Glimbra Pro stays open, and Glimbra Pro keeps trying to save "
      "them.";
  return text;
}

namespace {

// "Glimbra Pro couldn’t read {lead}{noun}{rest}": what the user is told of a store file that was not read whole.
std::string could_not_read_text(std::string_view lead, std::string_view noun, std::string_view rest) {
  std::string text = "Glimbra Pro couldn\u2019t read ";
  text += lead;
  text += noun;
  text += rest;
  return text;
}

constexpr std::string_view kKeptInPlace =
    ", so it is working without them. Nothing has been lost: the file is kept where it was, with \u201Ccorrupt\u201D "
    "in its name.";

}  // namespace

std::string dropped_entries_text(std::string_view noun) {
  return could_not_read_text("part of ", noun,
                             ", so that part is left out. Nothing has been lost: before saving over the file, Glimbra "
                             "Pro keeps a copy of it in the same folder, with \u201Ccorrupt\u201D in its name.");
}

std::optional<std::string> store_file_notice(std::string_view noun, StoreFileState state) {
  switch (state) {
    case StoreFileState::Whole:
      return std::nullopt;
    case StoreFileState::PartLeftOut:
      return dropped_entries_text(noun);
    case StoreFileState::SetAside:
      return could_not_read_text("", noun, kKeptInPlace);
    case StoreFileState::TooLarge:
      return could_not_read_text(
          "", noun, std::string(" because the file where it keeps them is too large") + std::string(kKeptInPlace));
  }
  return std::nullopt;
}

StoreLoadNote entries_note(bool left_some_out) {
  if (!left_some_out) return {};
  return {StoreFileState::PartLeftOut, true};
}

StoreLoadNote set_aside_unusable_store(const fs::path& path, std::string_view store_name, StoreFileState state) {
  return {state, !set_aside_corrupt_store(path, store_name)};
}

}  // namespace glimbra
