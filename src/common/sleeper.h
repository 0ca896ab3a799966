#pragma once

#include <chrono>
#include <functional>
#include <mutex>

// Waits between retries that a test can replace, to record them instead.
namespace vidorel::common {

using Sleeper = std::function<void(std::chrono::milliseconds)>;

class ReplaceableSleep {
 public:
  // An empty sleeper restores real sleeping.
  void replace(Sleeper sleeper);
  void sleep(std::chrono::milliseconds wait) const;

 private:
  mutable std::mutex mutex_;
  Sleeper sleeper_;
};

}  // namespace vidorel::common
