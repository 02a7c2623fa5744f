// Waiting for a file to stand still: where nothing else tells of a writer (no read lease, a writer that closes the
// file between its writes), a file another program is still writing is one whose stamp has not stood still for a
// while.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/file_stamp.h"

namespace glimbra::platform {

// How long a file must have stood still, as its own state shows, before it counts as done. A caller that already
// saw the file stand still gives its identity and change time as it saw them and since when, so a file known to be
// settled is not watched all over again.
struct QuietSource {
  std::chrono::milliseconds period{0};
  struct Seen {
    dev_t device = 0;
    ino_t inode = 0;
    int64_t changed_ns = 0;
    std::chrono::steady_clock::time_point since;
  };
  std::optional<Seen> seen;
};

// A wait for a file to stand still gives up after this many quiet periods.
inline constexpr int kQuietPeriodsBeforeGivingUp = 10;

// Waits until the file open at `fd` has stood still for the quiet period, from what `quiet` says the caller saw of
// it or else from now; `state` is the file as it was opened and becomes the file as it stood still. Gives the file
// as it stood still and since when, for a later wait to count from; none when it was still changing when the wait
// gave up, after kQuietPeriodsBeforeGivingUp quiet periods, or could no longer be examined. Every wait for a change
// goes through file_calls().await_change, so tests can write while it waits.
std::optional<QuietSource::Seen> wait_until_still(int fd, struct stat& state, const QuietSource& quiet);

// The same for the regular file at `path`, opened through file_calls() (a final link is not followed), looked at
// once and then waited for until `give_up` at most (a time already past only looks): no error once it stood still;
// device_or_resource_busy when it was still changing when the wait gave up; the error of opening it (EINVAL for
// anything but a regular file), `quiet` then unchanged. Once the file was looked at, `quiet.seen` tells it as last seen
// and since when it stood so, so a later wait for a file still changing counts on from there.
std::error_code wait_until_file_still(const std::filesystem::path& path, QuietSource& quiet,
                                      std::chrono::steady_clock::time_point give_up);

}  // namespace glimbra::platform
