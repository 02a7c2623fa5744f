#include "decode/pdf_helpers.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "decode/decode_budget.h"
#include "platform/memory_facts.h"
#include "platform/own_executable.h"
#include "platform/threads.h"

namespace glimbra::decode {

namespace {

using Clock = std::chrono::steady_clock;

// A helper's start-up does not depend on any file, but a sanitizer build or a busy machine makes it slow.
constexpr std::chrono::seconds kStartupBudget{20};
constexpr size_t kProgramHelpers = 8;
// How often the watcher adds up the busy helpers' memory: poppler grows by far less than the budget in this time.
constexpr std::chrono::milliseconds kWatchInterval{10};

std::optional<platform::ChildProcess> start_helper(const std::string& program) {
  auto helper = platform::spawn_child(program);
  if (!helper) return std::nullopt;
  uint8_t ready = 0;
  if (!platform::receive_from_child(*helper, &ready, 1, Clock::now() + kStartupBudget) || ready != pdf_wire::kReady) {
    platform::end_child(*helper);
    return std::nullopt;
  }
  return helper;
}

// A helper handed to one caller; a reused one may have been killed while it sat idle.
struct TakenHelper {
  platform::ChildProcess process;
  bool reused = false;
};

// An idle helper that is still running, else a newly started one while fewer than the most run; otherwise waits
// for one to come back or a place to come free, until the deadline.
std::optional<TakenHelper> take_helper(PdfHelperPool& pool, Clock::time_point deadline) {
  std::unique_lock lock(pool.mutex);
  for (;;) {
    while (!pool.idle.empty()) {
      platform::ChildProcess helper = pool.idle.back();
      pool.idle.pop_back();
      if (!platform::child_has_ended(helper) && platform::child_is_quiet(helper)) {
        ++pool.handed_out;
        pool.busy.push_back(helper);
        pool.watch.notify_one();
        return TakenHelper{helper, true};
      }
      platform::end_child(helper);
    }
    if (pool.handed_out < pool.max_helpers) break;
    const auto available = [&] { return !pool.idle.empty() || pool.handed_out < pool.max_helpers; };
    if (!pool.changed.wait_until(lock, deadline, available)) return std::nullopt;
  }
  ++pool.handed_out;
  lock.unlock();
  auto helper = start_helper(pool.program);
  lock.lock();
  if (!helper) {
    --pool.handed_out;
    pool.changed.notify_one();
    return std::nullopt;
  }
  pool.busy.push_back(*helper);
  pool.watch.notify_one();
  return TakenHelper{*helper, false};
}

// Takes the helper off the watched list, so the watcher no longer signals it; false when the watcher ended it.
bool unwatch(PdfHelperPool& pool, const platform::ChildProcess& helper) {
  const auto found = std::find_if(pool.busy.begin(), pool.busy.end(),
                                  [&](const platform::ChildProcess& busy) { return busy.pid == helper.pid; });
  if (found == pool.busy.end()) return false;
  pool.busy.erase(found);
  return true;
}

void discard(PdfHelperPool& pool, platform::ChildProcess& helper) {
  {
    std::lock_guard lock(pool.mutex);
    unwatch(pool, helper);
  }
  platform::end_child(helper);
  std::lock_guard lock(pool.mutex);
  --pool.handed_out;
  pool.changed.notify_one();
}

// Keeps a helper that answered for the next request, unless it was ended meanwhile or holds more than its share of
// the budget (poppler keeps caches as long as it runs).
void give_back(PdfHelperPool& pool, platform::ChildProcess& helper) {
  const uint64_t share = pool.memory_budget / pool.max_helpers;
  const std::optional<uint64_t> resident = platform::resident_bytes(helper.pid);
  std::unique_lock lock(pool.mutex);
  if (!unwatch(pool, helper) || !resident || *resident > share) {
    lock.unlock();
    platform::end_child(helper);
    lock.lock();
  } else {
    pool.idle.push_back(helper);
  }
  --pool.handed_out;
  pool.changed.notify_one();
}

// Body of the watcher: while helpers are busy, adds up their resident memory every few milliseconds and ends the
// largest while the sum passes the budget. Helpers on the busy list are not reaped, so their pids stay theirs.
void watch_helpers(PdfHelperPool& pool) {
  std::unique_lock lock(pool.mutex);
  for (;;) {
    pool.watch.wait(lock, [&] { return pool.stopping || !pool.busy.empty(); });
    if (pool.stopping) return;
    uint64_t total = 0;
    std::vector<std::pair<uint64_t, size_t>> sizes;
    for (size_t i = 0; i < pool.busy.size(); ++i) {
      const uint64_t resident = platform::resident_bytes(pool.busy[i].pid).value_or(0);
      total += resident;
      sizes.emplace_back(resident, i);
    }
    std::sort(sizes.begin(), sizes.end(), std::greater<>());
    std::vector<size_t> ended;
    for (const auto& [resident, index] : sizes) {
      if (total <= pool.memory_budget) break;
      platform::kill_child(pool.busy[index]);
      ended.push_back(index);
      total -= resident;
    }
    std::sort(ended.begin(), ended.end(), std::greater<>());
    for (size_t index : ended) pool.busy.erase(pool.busy.begin() + std::ptrdiff_t(index));
    pool.ended_over_budget += ended.size();
    pool.watch.wait_for(lock, kWatchInterval, [&] { return pool.stopping; });
  }
}

enum class Attempt {
  answered,
  helper_gone,  // the helper had ended, or ended before the first byte of its reply
  failed,       // it ran out of time, or its reply was cut short or not well formed
};

// How far a helper got with the requests sent to it: the first `answered` were answered, and `stopped` says what
// became of the next one (answered when there is none).
struct BatchAttempt {
  size_t answered = 0;
  Attempt stopped = Attempt::answered;
};

bool sendable(const std::string& path) {
  // The helper opens exactly these bytes: an embedded NUL would make it open a shorter path.
  return !path.empty() && path.size() <= pdf_wire::kMaxPathBytes && path.find('\0') == std::string::npos;
}

// Sends the requests for `paths[order[k]]`, k from `first` on, then reads their replies in turn, each given
// `budget` from the reply before it (from the sending for the first).
BatchAttempt ask_helper(platform::ChildProcess& helper, pdf_wire::Request request,
                        const std::vector<std::string>& paths, const std::vector<size_t>& order, size_t first,
                        std::chrono::milliseconds budget, const PdfBatchReplyReader& read_reply) {
  const platform::Deadline send_deadline = Clock::now() + budget;
  for (size_t k = first; k < order.size(); ++k) {
    const std::string& path = paths[order[k]];
    request.path_size = uint32_t(path.size());
    if (!platform::send_to_child(helper, &request, sizeof request, send_deadline) ||
        !platform::send_to_child(helper, path.data(), path.size(), send_deadline)) {
      return {0, platform::child_is_quiet(helper) ? Attempt::failed : Attempt::helper_gone};
    }
  }
  BatchAttempt attempt;
  for (size_t k = first; k < order.size(); ++k, ++attempt.answered) {
    const platform::Deadline deadline = Clock::now() + budget;
    switch (platform::wait_for_reply(helper, deadline)) {
      case platform::ReplyStart::hung_up:
        attempt.stopped = Attempt::helper_gone;
        return attempt;
      case platform::ReplyStart::timed_out:
        attempt.stopped = Attempt::failed;
        return attempt;
      case platform::ReplyStart::arrived:
        break;
    }
    bool read = false;
    try {
      read = read_reply(order[k], helper, deadline);
    } catch (...) {
      // The reader could not hold the reply (out of memory): the helper is mid-reply.
    }
    if (!read) {
      attempt.stopped = Attempt::failed;
      return attempt;
    }
  }
  return attempt;
}

}  // namespace

PdfHelperPool::PdfHelperPool(std::string program_path, size_t most, uint64_t budget)
    : program(std::move(program_path)), max_helpers(std::max<size_t>(most, 1)), memory_budget(budget) {
  watcher = platform::spawn_named_thread("pdf-memory", [this] { watch_helpers(*this); });
}

PdfHelperPool::~PdfHelperPool() {
  {
    std::lock_guard lock(mutex);
    stopping = true;
  }
  watch.notify_all();
  watcher.join();
  for (platform::ChildProcess& helper : idle) platform::end_child(helper);
}

std::string pdf_helper_for(const std::filesystem::path& executable) {
  if (executable.empty()) return {};
  const std::filesystem::path folder = executable.parent_path();
  const std::filesystem::path beside = folder / "glimbra-pdf-helper";
  const std::filesystem::path installed = folder.parent_path() / "libexec" / "glimbra-pro" / "glimbra-pdf-helper";
  std::error_code error;
  if (!std::filesystem::exists(beside, error) && std::filesystem::exists(installed, error)) return installed.string();
  return beside.string();
}

PdfHelperPool& pdf_helpers() {
  static PdfHelperPool* const pool = new PdfHelperPool(pdf_helper_for(platform::own_executable().value_or("")),
                                                       kProgramHelpers, machine_memory_budget());
  return *pool;
}

PdfRequestOutcome run_pdf_request(PdfHelperPool& pool, pdf_wire::Request request, const std::string& path,
                                  std::chrono::milliseconds budget, const PdfReplyReader& read_reply) {
  const auto read_one = [&](size_t, const platform::ChildProcess& helper, platform::Deadline deadline) {
    return read_reply(helper, deadline);
  };
  return run_pdf_requests(pool, request, {path}, budget, read_one).front();
}

std::vector<PdfRequestOutcome> run_pdf_requests(PdfHelperPool& pool, pdf_wire::Request request,
                                                const std::vector<std::string>& paths, std::chrono::milliseconds budget,
                                                const PdfBatchReplyReader& read_reply) {
  std::vector<PdfRequestOutcome> outcomes(paths.size(), PdfRequestOutcome::failed);
  std::vector<size_t> order;  // the files that can be sent, in the callers' order
  for (size_t i = 0; i < paths.size(); ++i) {
    if (sendable(paths[i])) order.push_back(i);
  }
  request.magic = pdf_wire::kMagic;
  request.budget_ms = uint32_t(std::clamp<int64_t>(budget.count(), 0, int64_t(UINT32_MAX)));
  for (size_t next = 0; next < order.size();) {
    auto taken = take_helper(pool, Clock::now() + budget);
    if (!taken) {
      for (; next < order.size(); ++next) outcomes[order[next]] = PdfRequestOutcome::no_helper;
      break;
    }
    platform::ChildProcess& helper = taken->process;
    BatchAttempt attempt = ask_helper(helper, request, paths, order, next, budget, read_reply);
    if (attempt.answered == 0 && attempt.stopped == Attempt::helper_gone && taken->reused) {
      // Killed while idle, and not yet seen to be gone when it was handed out: that says nothing about the files.
      // Requests change nothing, so the same ones go to a helper started for them, in the place of the lost one.
      {
        std::lock_guard lock(pool.mutex);
        unwatch(pool, helper);
      }
      platform::end_child(helper);
      auto fresh = start_helper(pool.program);
      if (!fresh) {
        discard(pool, helper);
        for (; next < order.size(); ++next) outcomes[order[next]] = PdfRequestOutcome::no_helper;
        break;
      }
      helper = *fresh;
      {
        std::lock_guard lock(pool.mutex);
        pool.busy.push_back(helper);
      }
      pool.watch.notify_one();
      attempt = ask_helper(helper, request, paths, order, next, budget, read_reply);
    }
    for (size_t k = 0; k < attempt.answered; ++k) outcomes[order[next + k]] = PdfRequestOutcome::answered;
    next += attempt.answered;
    if (attempt.stopped == Attempt::answered) {
      give_back(pool, helper);
      break;
    }
    // The helper failed on this file; the ones after it go to another helper.
    outcomes[order[next++]] = PdfRequestOutcome::failed;
    discard(pool, helper);
  }
  return outcomes;
}

}  // namespace glimbra::decode
