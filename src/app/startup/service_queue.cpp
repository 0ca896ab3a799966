#include "app/startup/service_queue.h"

#include <exception>

#include "common/log.h"

namespace vidorel::app {

ServiceQueue::ServiceQueue() : thread_([this] { serve(); }) {}

ServiceQueue::~ServiceQueue() { stop(); }

bool ServiceQueue::post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
  return true;
}

void ServiceQueue::clear_pending() {
  std::lock_guard lock(mutex_);
  jobs_.clear();
}

void ServiceQueue::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    jobs_.clear();
  }
  wake_.notify_one();
  // Once joined, the thread is no longer joinable, so a second stop(), such as the destructor's,
  // passes straight through.
  if (thread_.joinable()) thread_.join();
}

bool ServiceQueue::idle() {
  std::lock_guard lock(mutex_);
  return !running_ && jobs_.empty();
}

void ServiceQueue::serve() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
      running_ = true;
    }
    // The calls report nothing to the user; a surprise ends this job only.
    try {
      job();
    } catch (const std::exception& e) {
      common::log_debug(std::string("Background call failed: ") + e.what());
    } catch (...) {
      common::log_debug("Background call failed");
    }
    std::lock_guard lock(mutex_);
    running_ = false;
  }
}

}  // namespace vidorel::app
