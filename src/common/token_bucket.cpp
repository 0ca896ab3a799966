#include "common/token_bucket.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <thread>

namespace vidorel::common {

TokenBucket::TokenBucket(double tokens_per_second, double capacity, Clock clock, Sleeper sleeper)
    : rate_(std::max(tokens_per_second, 1e-9)),
      capacity_(std::max(capacity, 1.0)),
      clock_(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })),
      sleeper_(std::move(sleeper)),
      tokens_(capacity_),
      updated_(clock_()) {}

std::chrono::nanoseconds TokenBucket::reserve() {
  std::lock_guard lock(mutex_);
  const auto now = clock_();
  // A clock that stands still or steps back adds no tokens.
  if (now > updated_) {
    const double elapsed = std::chrono::duration<double>(now - updated_).count();
    tokens_ = std::min(capacity_, tokens_ + elapsed * rate_);
    updated_ = now;
  }
  // The balance may go below zero, which forms the queue: at 2 tokens per second, a caller taking
  // it from 0 to -1 waits 0.5 s, and the next, at -2, waits 1 s.
  tokens_ -= 1.0;
  if (tokens_ >= 0.0) return std::chrono::nanoseconds(0);
  // Rounded up: a wait a hair short would let the caller in early.
  return std::chrono::nanoseconds(static_cast<std::int64_t>(std::ceil(-tokens_ / rate_ * 1e9)));
}

void TokenBucket::acquire() {
  const auto wait = reserve();
  if (wait.count() <= 0) return;
  if (sleeper_)
    sleeper_(std::chrono::ceil<std::chrono::milliseconds>(wait));
  else
    std::this_thread::sleep_for(wait);
}

}  // namespace vidorel::common
