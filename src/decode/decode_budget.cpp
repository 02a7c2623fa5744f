#include "decode/decode_budget.h"

#include <algorithm>

#include "platform/memory_facts.h"

namespace glimbra::decode {

namespace {

constexpr uint64_t kMostBudget = uint64_t(1) << 30;
constexpr uint64_t kLeastBudget = uint64_t(128) << 20;

}  // namespace

DecodeBudget::DecodeBudget(uint64_t total_bytes) : total_(total_bytes) {}

uint64_t DecodeBudget::peak_held() {
  std::lock_guard lock(mutex_);
  return peak_;
}

size_t DecodeBudget::waiters() {
  std::lock_guard lock(mutex_);
  return waiting_.size();
}

uint64_t machine_memory_budget() {
  const std::optional<uint64_t> memory = platform::physical_memory_bytes();
  if (!memory) return kMostBudget;
  return std::clamp(*memory / 4, kLeastBudget, kMostBudget);
}

DecodeBudget& thumbnail_decode_budget() {
  static DecodeBudget* const budget = new DecodeBudget(machine_memory_budget());
  return *budget;
}

bool DecodeGrant::reserve(uint64_t bytes) {
  release();
  if (!could_hold(bytes)) return false;
  DecodeBudget& b = budget_;
  std::unique_lock lock(b.mutex_);
  const auto me = b.waiting_.insert(b.waiting_.end(), bytes);
  const auto my_turn = [&] {
    uint64_t ahead = 0;
    for (auto it = b.waiting_.begin(); it != me; ++it) ahead += *it;
    // The first waiter needs only what is free; a later one must also leave room for all before it.
    return b.held_ + bytes <= b.total_ && b.total_ - b.held_ - bytes >= std::min(ahead, b.total_);
  };
  b.changed_.wait(lock, my_turn);
  b.waiting_.erase(me);
  b.held_ += bytes;
  b.peak_ = std::max(b.peak_, b.held_);
  held_ = bytes;
  b.changed_.notify_all();  // the waiters behind this one have less ahead of them now
  return true;
}

void DecodeGrant::release() {
  if (held_ == 0) return;
  {
    std::lock_guard lock(budget_.mutex_);
    budget_.held_ -= held_;
  }
  held_ = 0;
  budget_.changed_.notify_all();
}

}  // namespace glimbra::decode
