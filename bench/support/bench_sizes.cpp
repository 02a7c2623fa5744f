/*
 * Splits GLIMBRA_BENCH_SIZES, or `fallback` when that variable is unset, at each comma into
 * integers, so "100,1000" gives {100, 1000}.
 */
#include "support/bench_sizes.h"

#include <cstdlib>
#include <string>

namespace glimbra::bench {

std::vector<int> bench_sizes(const char* fallback) {
  const char* set = std::getenv("GLIMBRA_BENCH_SIZES");
  std::vector<int> sizes;
  for (std::string rest = set != nullptr ? set : fallback; !rest.empty();) {
    const size_t comma = rest.find(',');
    sizes.push_back(std::stoi(rest.substr(0, comma)));
    rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
  }
  return sizes;
}

}  // namespace glimbra::bench
