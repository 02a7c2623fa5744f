// Hands work to the main thread's GLib loop, and answers that must reach it exactly once.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

namespace glimbra::shell {

// Runs `work` on the main loop (the default GLib context) in a later iteration. Callable from any thread.
// An exception thrown by `work` is dropped: none may cross the main loop.
void post_to_main(std::function<void()> work);

// Runs the main loop's ready work without blocking until none is left.
void drain_main_loop();

// Wraps `deliver` so that the first call of the result posts it to the main loop and every later call is
// ignored. If no call ever comes, `unanswered` is delivered when the last copy goes away, so the other side
// is never left waiting. `deliver` runs exactly once, on the main thread, and is destroyed there too: what it
// holds (WebKit's and GLib's objects) may be let go on no other thread, whichever thread answers or drops the
// last copy.
template <class T>
std::function<void(T)> answer_once_on_main(std::function<void(T)> deliver, T unanswered) {
  struct Once {
    std::atomic<bool> done{false};
    std::function<void(T)> deliver;
    T unanswered;
    ~Once() {
      if (!done.load())
        post_to_main(
            [deliver = std::move(deliver), value = std::move(unanswered)]() mutable { deliver(std::move(value)); });
    }
  };
  auto once = std::make_shared<Once>();
  once->deliver = std::move(deliver);
  once->unanswered = std::move(unanswered);
  return [once](T value) {
    if (once->done.exchange(true)) return;
    // Moved, not copied: a copy left in `once` would be destroyed with the last holder, on its thread.
    post_to_main(
        [deliver = std::move(once->deliver), value = std::move(value)]() mutable { deliver(std::move(value)); });
  };
}

}  // namespace glimbra::shell
