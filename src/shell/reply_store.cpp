/*
 * Keeps each reply in one map under a random token, guarded by one mutex, with a running byte
 * total kept equal to the sum of the kept texts' sizes. `put` sweeps expired entries, then checks
 * the count and byte limits before it stores; `take` erases the entry it finds whether or not it
 * answers. The helpers whose names end in `_locked`, and `forget` and `drop_where`, expect the
 * mutex already held.
 */
#include "shell/reply_store.h"

#include "platform/random.h"

namespace glimbra::shell {

namespace {

// 256 bits: no page can guess a token while its reply waits.
constexpr std::size_t kTokenBytes = 32;

}  // namespace

std::optional<std::string> ReplyStore::put(std::string window, std::shared_ptr<const std::string> text,
                                           Clock::time_point now) {
  // Drawn before the lock, so the mutex is not held while the token is made.
  std::string token = platform::random_hex_token(kTokenBytes);
  std::lock_guard lock(mutex_);
  // Swept first, so expired texts do not count against the new one.
  drop_expired_locked(now);
  // Written as a subtraction so the sum cannot overflow; `bytes_` never exceeds `max_bytes`. With
  // 100 allowed and 60 kept, a 40-byte text fits and a 41-byte one is refused.
  if (entries_.size() >= limits_.max_replies || text->size() > limits_.max_bytes - bytes_) return std::nullopt;
  bytes_ += text->size();
  entries_.emplace(token, Kept{std::move(window), std::move(text), now + limits_.lifetime});
  return token;
}

std::shared_ptr<const std::string> ReplyStore::take(std::string_view token, std::string_view window,
                                                    Clock::time_point now) {
  std::lock_guard lock(mutex_);
  auto found = entries_.find(token);
  if (found == entries_.end()) return nullptr;
  std::shared_ptr<const std::string> text;
  // A wrong window or a late fetch still erases the entry below, so the token is spent.
  if (found->second.window == window && now < found->second.expires) text = found->second.text;
  forget(found);
  return text;
}

void ReplyStore::drop_expired(Clock::time_point now) {
  std::lock_guard lock(mutex_);
  drop_expired_locked(now);
}

void ReplyStore::drop_window(std::string_view window) {
  std::lock_guard lock(mutex_);
  drop_where([&](const Kept& kept) { return kept.window == window; });
}

std::size_t ReplyStore::bytes() const {
  std::lock_guard lock(mutex_);
  return bytes_;
}

std::size_t ReplyStore::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

void ReplyStore::forget(Entries::iterator entry) {
  bytes_ -= entry->second.text->size();
  entries_.erase(entry);
}

void ReplyStore::drop_expired_locked(Clock::time_point now) {
  // `<=` agrees with `take`, which answers only while `now < expires`.
  drop_where([&](const Kept& kept) { return kept.expires <= now; });
}

void ReplyStore::drop_where(const std::function<bool(const Kept&)>& gone) {
  // Each erased entry's size leaves the total as it goes.
  std::erase_if(entries_, [&](const auto& entry) {
    if (!gone(entry.second)) return false;
    bytes_ -= entry.second.text->size();
    return true;
  });
}

}  // namespace glimbra::shell
