#include "common/sleeper.h"

#include <thread>

namespace vidorel::common {

void ReplaceableSleep::replace(Sleeper sleeper) {
  std::lock_guard lock(mutex_);
  sleeper_ = std::move(sleeper);
}

void ReplaceableSleep::sleep(std::chrono::milliseconds wait) const {
  Sleeper current;
  {
    std::lock_guard lock(mutex_);
    current = sleeper_;
  }
  if (current)
    current(wait);
  else
    std::this_thread::sleep_for(wait);
}

}  // namespace vidorel::common
