// The memory that thumbnail decodes hold together. Each decode reserves its estimated peak once it has read the
// image's header and before it allocates; while the budget is taken it waits, so several large images requested
// at once take turns instead of adding up. Waiters are served in the order they came: a later, smaller request
// goes ahead only when it fits beside everything that the earlier waiters still need, so none of them starves.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>

namespace glimbra::decode {

class DecodeBudget {
 public:
  explicit DecodeBudget(uint64_t total_bytes);
  DecodeBudget(const DecodeBudget&) = delete;
  DecodeBudget& operator=(const DecodeBudget&) = delete;

  uint64_t total() const { return total_; }
  // The most that was ever held at once.
  uint64_t peak_held();
  // How many grants wait for their share.
  size_t waiters();

 private:
  friend class DecodeGrant;
  const uint64_t total_;
  std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t held_ = 0;
  uint64_t peak_ = 0;
  std::list<uint64_t> waiting_;  // what each waiter asks for, first come first
};

// 1 GiB, or a quarter of the machine's memory when that is less (never below 128 MiB).
uint64_t machine_memory_budget();

// The budget of this process's thumbnail decodes, of machine_memory_budget() bytes.
DecodeBudget& thumbnail_decode_budget();

// One decode's share of a budget; what it holds is given back when it ends.
class DecodeGrant {
 public:
  explicit DecodeGrant(DecodeBudget& budget) : budget_(budget) {}
  ~DecodeGrant() { release(); }
  DecodeGrant(const DecodeGrant&) = delete;
  DecodeGrant& operator=(const DecodeGrant&) = delete;

  // Whether `bytes` could ever be granted: not more than the whole budget.
  bool could_hold(uint64_t bytes) const { return bytes <= budget_.total(); }

  // Gives back what the grant held, then takes `bytes`, waiting as long as others hold the budget. False, holding
  // nothing, when `bytes` alone pass the whole budget: the caller must make do with less or give up.
  bool reserve(uint64_t bytes);

  void release();

 private:
  DecodeBudget& budget_;
  uint64_t held_ = 0;
};

}  // namespace glimbra::decode
