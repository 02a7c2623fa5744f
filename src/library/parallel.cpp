/*
 * Sizes and runs a scan pass's worker threads: workers 1 and up run on named threads, worker 0
 * runs on the caller, and all are joined before returning.
 */
#include "library/parallel.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/threads.h"

namespace glimbra::library {

size_t scan_threads(size_t cap) {
  const unsigned processors = std::thread::hardware_concurrency();
  return std::min<size_t>(processors == 0 ? 4 : processors, cap);
}

void run_workers(size_t workers, const std::function<void(size_t)>& work) {
  std::vector<std::thread> started;
  for (size_t w = 1; w < workers; ++w) {
    try {
      started.push_back(platform::spawn_named_thread("library-probe", [&work, w] { work(w); }));
    } catch (const std::system_error&) {
      // Stops at the first failure, so every later worker is left out as well.
      break;
    }
  }
  work(0);
  for (auto& t : started) t.join();
}

}  // namespace glimbra::library
