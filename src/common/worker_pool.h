#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace vidorel::common {

namespace pool_detail {

// One queued task as the pool sees it; a waiter or a worker claims it, never both.
class Job {
 public:
  virtual ~Job() = default;
  // Claims and runs the task here when nobody has; false when it was claimed
  // or dropped already.
  bool run_if_unclaimed();
  // Returns once the task has ended or was dropped.
  void wait();
  bool ready() const;
  bool dropped() const;
  // Drops the task when nobody has claimed it.
  bool drop();

 protected:
  virtual void execute() noexcept = 0;
  virtual void discard() noexcept = 0;

 private:
  enum class Stage { queued, running, done, dropped };
  bool claim_and_end(void (Job::*work)() noexcept, Stage end);
  mutable std::mutex mutex_;
  std::condition_variable ended_;
  Stage stage_ = Stage::queued;
};

template <typename T>
class Result : public Job {
 public:
  using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
  std::optional<Stored> value;
  std::exception_ptr failure;
};

template <typename T, typename F>
class Task final : public Result<T> {
 public:
  explicit Task(F body) : body_(std::move(body)) {}

 private:
  void execute() noexcept override {
    try {
      if constexpr (std::is_void_v<T>) {
        (*body_)();
        this->value.emplace();
      } else {
        this->value.emplace((*body_)());
      }
    } catch (...) {
      this->failure = std::current_exception();
    }
    discard();
  }
  // What the task holds goes before its waiter hears it ended.
  void discard() noexcept override { body_.reset(); }
  std::optional<F> body_;
};

}  // namespace pool_detail

// The outcome of one task on the pool, as a future of std::async: get()
// gives the value or rethrows what the task threw. A task no worker has
// begun yet is run by the thread that waits for it, so a task on the pool
// may wait for tasks it queued without ever blocking on work behind it.
// Going out of scope waits for the task (or runs it), as async's futures do.
template <typename T>
class PoolTask {
 public:
  PoolTask() = default;
  explicit PoolTask(std::shared_ptr<pool_detail::Result<T>> job) : job_(std::move(job)) {}
  PoolTask(PoolTask&&) noexcept = default;
  PoolTask& operator=(PoolTask&& other) noexcept {
    if (this != &other) {
      wait();
      job_ = std::move(other.job_);
    }
    return *this;
  }
  ~PoolTask() { wait(); }

  bool valid() const { return job_ != nullptr; }
  // Whether get() would return at once: the task ended or was dropped.
  bool ready() const { return !job_ || job_->ready(); }
  // Ends once the task has; never throws.
  void wait() {
    if (job_ && !job_->run_if_unclaimed()) job_->wait();
  }
  // Drops the task when it has not begun, so it never runs; false when it
  // is under way or over (wait() still waits for it then).
  bool drop() { return job_ && job_->drop(); }
  bool dropped() const { return job_ && job_->dropped(); }
  // The task's value, once; rethrows its exception. A dropped task has none.
  T get() {
    wait();
    auto job = std::move(job_);
    if (job->failure) std::rethrow_exception(job->failure);
    if (!job->value) throw std::logic_error("a dropped task has no outcome");
    if constexpr (std::is_void_v<T>)
      return;
    else
      return std::move(*job->value);
  }

 private:
  std::shared_ptr<pool_detail::Result<T>> job_;
};

// Worker threads shared by the lookups, the look-ahead, the fills and the
// image fetches of every run in the process. Threads start as work comes,
// up to the pool's size, and stay until the pool is shut down.
class WorkerPool {
 public:
  explicit WorkerPool(std::size_t max_threads);
  ~WorkerPool();  // shut_down()
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  template <typename F>
  auto submit(F body) -> PoolTask<std::invoke_result_t<F&>> {
    using T = std::invoke_result_t<F&>;
    auto job = std::make_shared<pool_detail::Task<T, F>>(std::move(body));
    enqueue(job);
    return PoolTask<T>(std::move(job));
  }

  // Runs every task, on the pool and on the calling thread, and returns
  // once all have ended; then rethrows the first exception one threw.
  void run_all(const std::vector<std::function<void()>>& tasks);

  // Lets the workers finish what they run and ends them; what is still
  // queued is run by its waiters, and later work starts new workers.
  void shut_down();

  std::size_t max_threads() const { return max_threads_; }
  // How many worker threads were started so far.
  std::size_t started_threads() const;

 private:
  void enqueue(std::shared_ptr<pool_detail::Job> job);
  void work();

  const std::size_t max_threads_;
  mutable std::mutex mutex_;
  std::condition_variable queued_;
  std::deque<std::shared_ptr<pool_detail::Job>> queue_;
  std::size_t idle_ = 0;
  bool closing_ = false;
  std::vector<std::thread> threads_;
};

// The size of the process's pool on this machine.
std::size_t shared_pool_size();

// The process's pool, made on first use; it ends with the Qt application
// object, or at exit when there is none.
WorkerPool& shared_pool();

}  // namespace vidorel::common
