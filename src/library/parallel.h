// The short-lived worker threads of one scan pass.
#pragma once

#include <cstddef>
#include <functional>

namespace glimbra::library {

// Runs `work(worker)` for worker = 0 .. workers-1 at once, worker 0 on the calling thread, and returns when all
// have returned. A thread that cannot be started leaves its worker out; `work` must not throw.
void run_workers(size_t workers, const std::function<void(size_t worker)>& work);

// The number of threads the scan works with: the processors (4 when unknown), at most `cap`.
size_t scan_threads(size_t cap);

}  // namespace glimbra::library
