#pragma once

#include <chrono>
#include <functional>
#include <mutex>

#include "common/sleeper.h"

// A limit on how often something may happen: tokens come back at a steady
// rate up to a small store, and each use takes one. Callers that find the
// store empty queue up in turn, each told how long to wait.
namespace vidorel::common {

class TokenBucket {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // An empty clock is the steady clock; an empty sleeper really sleeps.
  TokenBucket(double tokens_per_second, double capacity, Clock clock = {}, Sleeper sleeper = {});

  // Takes one token and returns how long the caller must wait before using
  // it (zero when one was in store). Never blocks: the token is promised, so
  // callers that ask at once are spread out in the order they asked.
  std::chrono::nanoseconds reserve();
  // reserve(), then the wait.
  void acquire();

 private:
  const double rate_;
  const double capacity_;
  const Clock clock_;
  const Sleeper sleeper_;
  std::mutex mutex_;
  double tokens_;  // below zero: tokens already promised to waiting callers
  std::chrono::steady_clock::time_point updated_;
};

}  // namespace vidorel::common
