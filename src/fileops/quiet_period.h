// How long a capture file must have stood still before a rule moves it, or before a move to another volume copies
// it where no read lease tells of a writer: a writer that pauses (a screenshot tool saving in pieces, a program
// that opens, appends and closes in turn) is not caught half-way.
#pragma once

#include <chrono>

namespace glimbra::fileops {

inline constexpr std::chrono::milliseconds kQuietPeriod{2000};

// The quiet period in force: kQuietPeriod unless a test put another in force.
std::chrono::milliseconds quiet_period();

// Puts another quiet period in force for its lifetime (tests, whose files would otherwise wait the full period).
class ScopedQuietPeriod {
 public:
  explicit ScopedQuietPeriod(std::chrono::milliseconds period);
  ~ScopedQuietPeriod();
  ScopedQuietPeriod(const ScopedQuietPeriod&) = delete;
  ScopedQuietPeriod& operator=(const ScopedQuietPeriod&) = delete;

 private:
  std::chrono::milliseconds previous_;
};

}  // namespace glimbra::fileops
