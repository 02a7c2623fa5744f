#include "fileops/written_captures.h"

#include <algorithm>

#include "fileops/quiet_period.h"

namespace glimbra::fileops {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// When a wait for files to stand still that begins now gives up.
Clock::time_point give_up_from_now() { return Clock::now() + quiet_period() * platform::kQuietPeriodsBeforeGivingUp; }

// Looks at a waiting capture's file, waiting for it until `until` at most, and hands it over once it has stood still.
void look_at(AwaitedCapture& one, std::size_t index, Clock::time_point until,
             const std::function<void(std::size_t, WrittenFile)>& act) {
  auto reach = reach_capture(*one.root, *one.capture);
  if (const auto* error = std::get_if<std::error_code>(&reach)) {
    one.waiting = false;
    act(index, *error);
    return;
  }
  platform::QuietSource quiet{quiet_period(), one.seen};
  const std::error_code still = platform::wait_until_file_still(std::get<ReachedCaptureFile>(reach).path, quiet, until);
  // The file as last seen: as it stood still, so a copy to another volume that must see it stand still does not
  // wait all over again, or as it was still changing, for the next look to count on from.
  one.seen = quiet.seen;
  if (still == std::errc::device_or_resource_busy) return;
  one.waiting = false;
  act(index, std::move(reach));
}

// When a waiting capture's file can have stood still for the quiet period, as far as the batch has seen it.
Clock::time_point ready_at(const AwaitedCapture& one) {
  return one.seen ? one.seen->since + quiet_period() : Clock::time_point::min();
}

// When a look at the waiting capture `one` stops waiting for it: once another waiting capture can have stood still.
Clock::time_point end_of_wait(const std::vector<AwaitedCapture>& captures, const AwaitedCapture& one,
                              Clock::time_point give_up) {
  Clock::time_point until = give_up;
  for (const AwaitedCapture& other : captures) {
    if (other.waiting && &other != &one) until = std::min(until, ready_at(other));
  }
  return until;
}

}  // namespace

platform::QuietSource::Seen seen_at_start(const index::Capture& capture, const platform::FileStamp& state,
                                          Clock::time_point start) {
  const bool as_listed = capture.listed_since_ns != 0 && capture.device == static_cast<std::uint64_t>(state.device) &&
                         capture.inode == static_cast<std::uint64_t>(state.inode) &&
                         capture.changed_ns == state.changed_ns;
  const Clock::time_point since =
      as_listed ? Clock::time_point(std::chrono::nanoseconds(capture.listed_since_ns)) : start;
  return {state.device, state.inode, state.changed_ns, since};
}

void act_once_written(std::vector<AwaitedCapture>& captures,
                      const std::function<void(std::size_t index, WrittenFile file)>& act) {
  const Clock::time_point give_up = give_up_from_now();
  // The capture that can have stood still soonest, looked at even before it can; none in the first round.
  const AwaitedCapture* soonest = nullptr;
  for (;;) {
    // A round that begins once the batch gives up takes a last look, without waiting, at each file that can have
    // stood still.
    const bool last = Clock::now() >= give_up;
    for (std::size_t i = 0; i < captures.size(); ++i) {
      AwaitedCapture& one = captures[i];
      if (one.waiting && (&one == soonest || ready_at(one) <= Clock::now())) {
        look_at(one, i, end_of_wait(captures, one, give_up), act);
      }
    }
    soonest = nullptr;
    for (const AwaitedCapture& one : captures) {
      if (one.waiting && (!soonest || ready_at(one) < ready_at(*soonest))) soonest = &one;
    }
    if (!soonest) return;
    if (last) break;
  }
  for (std::size_t i = 0; i < captures.size(); ++i) {
    if (!captures[i].waiting) continue;
    captures[i].waiting = false;
    act(i, std::make_error_code(std::errc::device_or_resource_busy));
  }
}

std::optional<FileOpError> wait_until_capture_written(const index::Capture& capture, const fs::path& reached) {
  const auto state = platform::stamp_of_item(reached);
  if (!state) return std::nullopt;
  platform::QuietSource quiet{quiet_period(), seen_at_start(capture, *state, Clock::now())};
  // A file that cannot be looked at is left to the caller, which tells why.
  if (platform::wait_until_file_still(reached, quiet, give_up_from_now()) == std::errc::device_or_resource_busy) {
    return FileOpError::message(kInUseText);
  }
  return std::nullopt;
}

}  // namespace glimbra::fileops
