// Splitting a range of work into contiguous runs on short-lived threads.
#pragma once

#include <cstddef>
#include <functional>

namespace glimbra::library {

// Calls `run(begin, end)` for consecutive runs covering [0, n), one run per thread, on at most `max_threads`
// threads (the calling thread takes the runs no thread could be started for) and returns when all are done.
// `run` must not throw.
void for_each_run(size_t n, size_t max_threads, const std::function<void(size_t begin, size_t end)>& run);

// The number of threads the scan works with: the processors (4 when unknown), at most `cap`.
size_t scan_threads(size_t cap);

}  // namespace glimbra::library
