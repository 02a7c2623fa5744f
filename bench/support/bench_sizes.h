// The library sizes a benchmark of the real window runs at: GLIMBRA_BENCH_SIZES, or its own default.
#pragma once

#include <vector>

namespace glimbra::bench {

// The comma-separated counts of captures in GLIMBRA_BENCH_SIZES, or in `fallback` when it is not set.
std::vector<int> bench_sizes(const char* fallback);

}  // namespace glimbra::bench
