#include "common/worker_pool.h"

#include <QCoreApplication>
#include <algorithm>

namespace vidorel::common {

namespace pool_detail {

bool Job::run_if_unclaimed() { return claim_and_end(&Job::execute, Stage::done); }

// A queued job is claimed, handed to work outside the lock and then marked
// end; false when another claimed it first.
bool Job::claim_and_end(void (Job::*work)() noexcept, Stage end) {
  {
    std::lock_guard lock(mutex_);
    if (stage_ != Stage::queued) return false;
    stage_ = Stage::running;
  }
  (this->*work)();
  {
    std::lock_guard lock(mutex_);
    stage_ = end;
  }
  ended_.notify_all();
  return true;
}

void Job::wait() {
  std::unique_lock lock(mutex_);
  ended_.wait(lock, [&] { return stage_ == Stage::done || stage_ == Stage::dropped; });
}

bool Job::ready() const {
  std::lock_guard lock(mutex_);
  return stage_ == Stage::done || stage_ == Stage::dropped;
}

bool Job::dropped() const {
  std::lock_guard lock(mutex_);
  return stage_ == Stage::dropped;
}

bool Job::drop() { return claim_and_end(&Job::discard, Stage::dropped); }

}  // namespace pool_detail

WorkerPool::WorkerPool(std::size_t max_threads) : max_threads_(std::max<std::size_t>(1, max_threads)) {}

WorkerPool::~WorkerPool() { shut_down(); }

void WorkerPool::enqueue(std::shared_ptr<pool_detail::Job> job) {
  {
    std::lock_guard lock(mutex_);
    // While the pool shuts down its waiters run what comes.
    if (closing_) return;
    queue_.push_back(std::move(job));
    if (queue_.size() > idle_ && threads_.size() < max_threads_) {
      try {
        threads_.emplace_back([this] { work(); });
      } catch (const std::system_error&) {
        // The workers there are, or the waiters, take it.
        if (threads_.empty()) throw;
      }
    }
  }
  queued_.notify_one();
}

void WorkerPool::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    queued_.wait(lock, [&] { return closing_ || !queue_.empty(); });
    --idle_;
    if (closing_) return;
    auto job = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    job->run_if_unclaimed();
    job.reset();
    lock.lock();
  }
}

void WorkerPool::run_all(const std::vector<std::function<void()>>& tasks) {
  if (tasks.empty()) return;
  // The caller would only wait: it takes the first task itself.
  std::vector<PoolTask<void>> others;
  others.reserve(tasks.size() - 1);
  for (std::size_t i = 1; i < tasks.size(); ++i) others.push_back(submit([&task = tasks[i]] { task(); }));
  std::exception_ptr first;
  try {
    tasks.front()();
  } catch (...) {
    first = std::current_exception();
  }
  for (auto& task : others) {
    try {
      task.get();
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

void WorkerPool::shut_down() {
  std::vector<std::thread> ending;
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
    ending.swap(threads_);
  }
  queued_.notify_all();
  for (auto& thread : ending) thread.join();
  std::lock_guard lock(mutex_);
  queue_.clear();
  closing_ = false;
}

std::size_t WorkerPool::started_threads() const {
  std::lock_guard lock(mutex_);
  return threads_.size();
}

// The tasks wait on the network far more than they compute: TMDB lets 35
// requests a second through the token bucket and answers in 0.1 to 1 s, and
// image fetches come on top, so twice the cores keeps requests in flight on
// a small machine. Past 16 the threads would only queue at the bucket.
std::size_t shared_pool_size() {
  const std::size_t cores = std::thread::hardware_concurrency();
  return std::clamp<std::size_t>(2 * cores, 4, 16);
}

namespace {

WorkerPool& pool_instance() {
  static WorkerPool pool(shared_pool_size());
  return pool;
}

// Workers that touched Qt (images, plugins) end while its application
// object still stands, not among the statics after it.
void shut_down_with_application() { pool_instance().shut_down(); }

}  // namespace

WorkerPool& shared_pool() {
  static const bool tied = [] {
    if (QCoreApplication::instance()) qAddPostRoutine(shut_down_with_application);
    return true;
  }();
  (void)tied;
  return pool_instance();
}

}  // namespace vidorel::common
