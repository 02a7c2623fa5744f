#include "stores/store_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <map>
#include <memory>

#include "base/clock.h"
#include "platform/file_calls.h"

namespace glimbra {

namespace {

namespace fs = std::filesystem;
using platform::file_calls;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::error_code errno_code(int value) { return {value, std::system_category()}; }

void close_quietly(int fd) { file_calls().close(fd); }

// Creates the folder and any missing folder above it, each 0700.
std::error_code create_folders(const fs::path& folder) {
  if (folder.empty()) return {};
  if (file_calls().mkdir(folder.c_str(), 0700) == 0) return {};
  const int first = errno;
  if (first == EEXIST) return {};
  if (first != ENOENT) return errno_code(first);
  const fs::path parent = folder.parent_path();
  if (parent == folder) return errno_code(first);
  if (auto error = create_folders(parent)) return error;
  if (file_calls().mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) return {};
  return errno_code(errno);
}

std::error_code write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = file_calls().write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno_code(errno);
    }
    if (written == 0) return errno_code(EIO);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

fs::path temporary_path(const fs::path& path) {
  fs::path temporary = path;
  temporary.replace_extension(".json.tmp");
  return temporary;
}

}  // namespace

StoreProblem store_problem_for(int error_number) {
  switch (error_number) {
    case EBUSY:
    case ETXTBSY:
      return StoreProblem::InUse;
    case EACCES:
    case EPERM:
      return StoreProblem::AccessDenied;
    default:
      return StoreProblem::OpenFailed;
  }
}

StoreRead read_store_file(const fs::path& path) {
  // O_NONBLOCK keeps a FIFO in the store's place from blocking the open; such a file is refused below.
  const int fd = file_calls().open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return StoreMissing{};
    return store_problem_for(errno);
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close_quietly(fd);
    return StoreProblem::OpenFailed;
  }
  std::string content;
  std::array<char, 65536> buffer;
  for (;;) {
    const ssize_t got = file_calls().read(fd, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      close_quietly(fd);
      return store_problem_for(error);
    }
    if (got == 0) break;
    if (content.size() + static_cast<std::size_t>(got) > kMaxStoreBytes) {
      close_quietly(fd);
      return StoreProblem::OpenFailed;
    }
    content.append(buffer.data(), static_cast<std::size_t>(got));
  }
  close_quietly(fd);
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

std::error_code write_store_atomically(const fs::path& path, std::string_view bytes) {
  // A file the reader would refuse must never replace one it accepts.
  if (bytes.size() > kMaxStoreBytes) return std::make_error_code(std::errc::file_too_large);
  const fs::path folder = path.parent_path();
  if (auto error = create_folders(folder)) return error;
  const fs::path temporary = temporary_path(path);

  const std::lock_guard lock(store_write_mutex(path));
  const int fd = file_calls().open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return errno_code(errno);
  // A temporary file left by an older build may carry a wider mode; the store itself must stay private.
  ::fchmod(fd, 0600);
  if (auto error = write_all(fd, bytes)) {
    close_quietly(fd);
    return error;
  }
  if (file_calls().fsync(fd) != 0) {
    const int error = errno;
    close_quietly(fd);
    return errno_code(error);
  }
  if (file_calls().close(fd) != 0) return errno_code(errno);
  if (file_calls().rename(temporary.c_str(), path.c_str()) != 0) return errno_code(errno);
  return platform::sync_folder(folder);
}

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

void set_aside_corrupt_store(const fs::path& path, std::string_view store_name) {
  set_aside_corrupt_store(path, store_name, unix_time_seconds());
}

void set_aside_corrupt_store(const fs::path& path, std::string_view store_name, std::int64_t seconds) {
  const std::lock_guard lock(store_write_mutex(path));
  const std::string stem = std::string(store_name) + ".corrupt-" + std::to_string(seconds);
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const std::string name = attempt == 0 ? stem + ".json" : stem + "-" + std::to_string(attempt) + ".json";
    const fs::path target = path.parent_path() / name;
    if (file_calls().rename_no_replace(path.c_str(), target.c_str()) == 0) {
      platform::sync_folder(path.parent_path());
      return;
    }
    if (errno != EEXIST) return;
  }
}

std::string read_problem_text(std::string_view noun, StoreProblem problem) {
  static constexpr std::array<std::string_view, 3> kReasons = {
      "another app is using the file where Glimbra Pro keeps it (often antivirus or backup software)",
      "Windows is not letting Glimbra Pro open the file where it keeps it",
      "Windows could not open the file where Glimbra Pro keeps it",
  };
  const auto index = static_cast<std::size_t>(problem);
  const std::string_view reason = index < kReasons.size() ? kReasons[index] : kReasons[2];
  std::string text = "Glimbra Pro can\u2019t read ";
  text += noun;
  text += " right now because ";
  text += reason;
  text += ". Nothing has been lost, and nothing will be saved over it. Glimbra Pro keeps trying, and changes can be saved "
          "again as soon as it can read the file.";
  return text;
}

}  // namespace glimbra
