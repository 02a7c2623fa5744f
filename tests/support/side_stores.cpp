/*
 * Builds test doubles: a statistics recorder that keeps each event as text and marks those the
 * program would drop, and FileCalls tables whose open, write, writev or rename fail with a chosen
 * errno. Each table starts from system_file_calls and replaces only the calls that fail, so the
 * others stay the system's.
 */
#include "side_stores.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "analytics/event_reader.h"
#include "stores/store_json.h"

namespace glimbra::testing {

StatisticsRecorder RecordedEvents::recorder() {
  // The recorder captures this, so the RecordedEvents must outlive every command that holds it.
  return [this](const Json& event, std::uint32_t count) {
    // The program's recorder reads each event as strictly as the page's and drops what does not read or
    // check, so such an event is kept here with the reason and fails the test that expected it.
    std::string error;
    const auto read = analytics::read_event(event, error);
    if (read && !analytics::check_event_props(*read)) error = "refused by the check";
    // An event counts as readable only while error stays empty, which is why a refusal by the
    // check is written into it.
    events.emplace_back(
        error.empty() ? compact_json_text(event) : "unreadable " + compact_json_text(event) + ": " + error, count);
  };
}

std::vector<std::string> RecordedEvents::texts() const {
  std::vector<std::string> out;
  for (const auto& [event, count] : events) out.push_back(event + " x" + std::to_string(count));
  return out;
}

platform::FileCalls reads_failing(int error_number) {
  platform::FileCalls calls = platform::system_file_calls();
  calls.open = [error_number](const char* path, int flags, mode_t mode) {
    // O_ACCMODE masks the access bits, so only read-only opens fail; O_WRONLY and O_RDWR opens go
    // to the system.
    if ((flags & O_ACCMODE) == O_RDONLY) {
      errno = error_number;
      return -1;
    }
    return platform::system_file_calls().open(path, flags, mode);
  };
  return calls;
}

platform::FileCalls writes_failing(int error_number, const std::atomic<bool>& failing) {
  platform::FileCalls calls = platform::system_file_calls();
  calls.write = [error_number, &failing](int fd, const void* buffer, size_t size) -> ssize_t {
    // failing is read on every call, so a test can switch it mid-run; it is held by reference and
    // must outlive the table.
    if (failing.load()) {
      errno = error_number;
      return -1;
    }
    return platform::system_file_calls().write(fd, buffer, size);
  };
  calls.writev = [error_number, &failing](int fd, const struct iovec* pieces, int count) -> ssize_t {
    if (failing.load()) {
      errno = error_number;
      return -1;
    }
    return platform::system_file_calls().writev(fd, pieces, count);
  };
  return calls;
}

platform::FileCalls renames_failing(int error_number) {
  platform::FileCalls calls = platform::system_file_calls();
  calls.rename = [error_number](const char*, const char*) {
    errno = error_number;
    return -1;
  };
  return calls;
}

ino_t inode_of(const std::filesystem::path& path) {
  struct stat info {};
  // A missing file or any other stat failure gives 0.
  return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

}  // namespace glimbra::testing
