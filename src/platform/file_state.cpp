#include "platform/file_state.h"

#include <algorithm>
#include <cerrno>
#include <climits>

#include "platform/file_calls.h"
#include "platform/regular_file.h"

namespace glimbra::platform {

namespace {

using Clock = std::chrono::steady_clock;

// The file as a wait last saw it, and whether it had stood still for the quiet period by then.
struct Watched {
  QuietSource::Seen seen;
  bool still = false;
};

// The wait of both: none when the file could no longer be examined.
std::optional<Watched> watch_until_still(int fd, struct stat& state, const QuietSource& quiet,
                                         Clock::time_point give_up) {
  Clock::time_point since = Clock::now();
  if (quiet.seen && quiet.seen->device == state.st_dev && quiet.seen->inode == state.st_ino &&
      quiet.seen->changed_ns == stamp_of_stat(state).changed_ns) {
    since = std::min(since, quiet.seen->since);
  }
  for (;;) {
    // The time is read before the file is looked at, so the file stood as the look finds it for all of that time,
    // however long this thread went without running in between.
    const Clock::time_point now = Clock::now();
    struct stat again {};
    if (::fstat(fd, &again) != 0) return std::nullopt;
    // The change time moves with every write and every change of times, so a writer that sets the modification
    // time back is seen too.
    if (!(stamp_of_stat(again) == stamp_of_stat(state))) {
      state = again;
      since = Clock::now();
    }
    const QuietSource::Seen seen{state.st_dev, state.st_ino, stamp_of_stat(state).changed_ns, since};
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(since + quiet.period - now);
    if (left.count() <= 0) return Watched{seen, true};
    if (now >= give_up) return Watched{seen, false};
    // No longer than the wait may last: a caller waiting on several files looks at the others then.
    const auto wait = std::min(left, std::chrono::ceil<std::chrono::milliseconds>(give_up - now));
    file_calls().await_change(fd, static_cast<int>(std::min<std::chrono::milliseconds::rep>(wait.count(), INT_MAX)));
  }
}

}  // namespace

std::optional<QuietSource::Seen> wait_until_still(int fd, struct stat& state, const QuietSource& quiet) {
  const auto watched = watch_until_still(fd, state, quiet, Clock::now() + quiet.period * kQuietPeriodsBeforeGivingUp);
  if (!watched || !watched->still) return std::nullopt;
  return watched->seen;
}

std::error_code wait_until_file_still(const std::filesystem::path& path, QuietSource& quiet,
                                      Clock::time_point give_up) {
  const OpenedFile opened = open_regular_file(path.native());
  if (opened.fd < 0) return {opened.error, std::system_category()};
  struct stat state {};
  std::error_code error;
  if (::fstat(opened.fd, &state) != 0) {
    error = {errno, std::system_category()};
  } else if (const auto watched = watch_until_still(opened.fd, state, quiet, give_up)) {
    quiet.seen = watched->seen;
    if (!watched->still) error = {EBUSY, std::system_category()};
  } else {
    error = {EBUSY, std::system_category()};
  }
  file_calls().close(opened.fd);
  return error;
}

}  // namespace glimbra::platform
