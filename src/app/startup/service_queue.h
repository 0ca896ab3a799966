#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace vidorel::app {

// One thread that runs the publisher calls one after another, off the
// interface thread. One at a time keeps the usage database's sends from
// racing each other.
class ServiceQueue {
 public:
  ServiceQueue();
  ~ServiceQueue();
  ServiceQueue(const ServiceQueue&) = delete;
  ServiceQueue& operator=(const ServiceQueue&) = delete;

  // False once stopped.
  bool post(std::function<void()> job);
  // Drops the jobs that have not started.
  void clear_pending();
  // Drops what waits and returns once the running job (if any) has ended.
  void stop();
  // Nothing running and nothing waiting.
  bool idle();

 private:
  void serve();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  bool running_ = false;
  std::thread thread_;
};

}  // namespace vidorel::app
