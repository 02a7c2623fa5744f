#include "decode/pdf_helpers.h"

#include <algorithm>
#include <filesystem>
#include <optional>

namespace glimbra::decode {

namespace {

using Clock = std::chrono::steady_clock;

// A helper's start-up does not depend on any file, but a sanitizer build or a busy machine makes it slow.
constexpr std::chrono::seconds kStartupBudget{20};
constexpr size_t kProgramHelpers = 8;

std::string helper_beside_executable() {
  std::error_code error;
  // After an update renamed a new executable over ours, the link names the old file with " (deleted)" appended;
  // its folder is still the right one.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return (self.parent_path() / "glimbra-pdf-helper").string();
}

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
  if (!helper) {
    lock.lock();
    --pool.handed_out;
    pool.changed.notify_one();
    return std::nullopt;
  }
  return TakenHelper{*helper, false};
}

void give_back(PdfHelperPool& pool, const platform::ChildProcess& helper) {
  std::lock_guard lock(pool.mutex);
  pool.idle.push_back(helper);
  --pool.handed_out;
  pool.changed.notify_one();
}

void discard(PdfHelperPool& pool, platform::ChildProcess& helper) {
  platform::end_child(helper);
  std::lock_guard lock(pool.mutex);
  --pool.handed_out;
  pool.changed.notify_one();
}

enum class Attempt {
  answered,
  helper_gone,  // the helper had ended, or ended before the first byte of its reply
  failed,       // it ran out of time, or its reply was cut short or not well formed
};

Attempt ask_helper(platform::ChildProcess& helper, const pdf_wire::Request& request, const std::string& path,
                   platform::Deadline deadline, const PdfReplyReader& read_reply) {
  if (!platform::send_to_child(helper, &request, sizeof request, deadline) ||
      !platform::send_to_child(helper, path.data(), path.size(), deadline)) {
    return platform::child_is_quiet(helper) ? Attempt::failed : Attempt::helper_gone;
  }
  switch (platform::wait_for_reply(helper, deadline)) {
    case platform::ReplyStart::hung_up:
      return Attempt::helper_gone;
    case platform::ReplyStart::timed_out:
      return Attempt::failed;
    case platform::ReplyStart::arrived:
      break;
  }
  try {
    return read_reply(helper, deadline) ? Attempt::answered : Attempt::failed;
  } catch (...) {
    return Attempt::failed;  // the reader could not hold the reply (out of memory): the helper is mid-reply
  }
}

}  // namespace

PdfHelperPool::PdfHelperPool(std::string program_path, size_t most)
    : program(std::move(program_path)), max_helpers(std::max<size_t>(most, 1)) {}

PdfHelperPool::~PdfHelperPool() {
  for (platform::ChildProcess& helper : idle) platform::end_child(helper);
}

PdfHelperPool& pdf_helpers() {
  static PdfHelperPool* const pool = new PdfHelperPool(helper_beside_executable(), kProgramHelpers);
  return *pool;
}

PdfRequestOutcome run_pdf_request(PdfHelperPool& pool, pdf_wire::Request request, const std::string& path,
                                  std::chrono::milliseconds budget, const PdfReplyReader& read_reply) {
  // The helper opens exactly these bytes: an embedded NUL would make it open a shorter path.
  if (path.empty() || path.size() > pdf_wire::kMaxPathBytes || path.find('\0') != std::string::npos) {
    return PdfRequestOutcome::failed;
  }
  auto taken = take_helper(pool, Clock::now() + budget);
  if (!taken) return PdfRequestOutcome::no_helper;
  platform::ChildProcess& helper = taken->process;
  request.magic = pdf_wire::kMagic;
  request.path_size = uint32_t(path.size());
  request.budget_ms = uint32_t(std::clamp<int64_t>(budget.count(), 0, int64_t(UINT32_MAX)));
  Attempt attempt = ask_helper(helper, request, path, Clock::now() + budget, read_reply);
  if (attempt == Attempt::helper_gone && taken->reused) {
    // Killed while idle, and not yet seen to be gone when it was handed out: that says nothing about this file.
    // Requests change nothing, so the same one goes to a helper started for it, in the place of the lost one.
    platform::end_child(helper);
    auto fresh = start_helper(pool.program);
    if (!fresh) {
      discard(pool, helper);
      return PdfRequestOutcome::no_helper;
    }
    helper = *fresh;
    attempt = ask_helper(helper, request, path, Clock::now() + budget, read_reply);
  }
  if (attempt != Attempt::answered) {
    discard(pool, helper);
    return PdfRequestOutcome::failed;
  }
  give_back(pool, helper);
  return PdfRequestOutcome::answered;
}

}  // namespace glimbra::decode
