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

void for_each_run(size_t n, size_t max_threads, const std::function<void(size_t, size_t)>& run) {
  if (n == 0) return;
  const size_t threads = std::max<size_t>(1, std::min(max_threads, n));
  const size_t chunk = (n + threads - 1) / threads;
  std::vector<std::thread> started;
  size_t begin = 0;
  // The last run always stays on the calling thread, which would otherwise only wait.
  for (; begin + chunk < n; begin += chunk) {
    try {
      started.push_back(platform::spawn_named_thread("library-probe", [&run, begin, chunk] { run(begin, begin + chunk); }));
    } catch (const std::system_error&) {
      break;
    }
  }
  run(begin, n);
  for (auto& t : started) t.join();
}

}  // namespace glimbra::library
