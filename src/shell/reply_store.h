// The large replies the window hands to its page by fetch rather than through the message channel: each kept under
// a random single-use token until its window's page fetches it, its time runs out or its window closes.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace glimbra::shell {

class ReplyStore {
 public:
  using Clock = std::chrono::steady_clock;

  struct Limits {
    std::size_t max_bytes;    // the texts kept at once, together
    std::size_t max_replies;  // the texts kept at once
    Clock::duration lifetime;
  };

  explicit ReplyStore(Limits limits) : limits_(limits) {}

  // Keeps `text` for the page of `window` and returns its token; nothing when the store is full, so the caller
  // sends the text another way.
  std::optional<std::string> put(std::string window, std::shared_ptr<const std::string> text, Clock::time_point now);

  // The text kept under `token` for `window`, which the store forgets either way: a token serves once. Null for a
  // token unknown, used, expired or given to another window.
  std::shared_ptr<const std::string> take(std::string_view token, std::string_view window, Clock::time_point now);

  // Forgets the texts whose time ran out by `now`, and those of a window that closed.
  void drop_expired(Clock::time_point now);
  void drop_window(std::string_view window);

  std::size_t bytes() const;
  std::size_t size() const;

 private:
  struct Kept {
    std::string window;
    std::shared_ptr<const std::string> text;
    Clock::time_point expires;
  };
  using Entries = std::map<std::string, Kept, std::less<>>;

  void forget(Entries::iterator entry);
  void drop_expired_locked(Clock::time_point now);
  void drop_where(const std::function<bool(const Kept&)>& gone);

  const Limits limits_;
  mutable std::mutex mutex_;
  Entries entries_;
  std::size_t bytes_ = 0;
};

}  // namespace glimbra::shell
