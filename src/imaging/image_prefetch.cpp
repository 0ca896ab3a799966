#include "imaging/image_prefetch.h"

#include <algorithm>

namespace vidorel::imaging {

ImagePrefetch::ImagePrefetch(std::size_t at_once) : at_once_(std::max<std::size_t>(1, at_once)) {}

ImagePrefetch::~ImagePrefetch() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
    queue_.clear();
  }
  // A runner no worker has begun runs here, finds the queue closed and ends.
  runners_.clear();
}

void ImagePrefetch::add(const std::string& key, Fetch fetch) {
  auto job = std::make_shared<Job>();
  job->fetch = std::move(fetch);
  std::lock_guard lock(mutex_);
  jobs_[key].push_back(job);
  queue_.push_back(job);
  if (running_ >= at_once_) return;
  ++running_;
  std::erase_if(runners_, [](auto& runner) { return runner.ready(); });
  runners_.push_back(common::shared_pool().submit([this] { work(); }));
}

void ImagePrefetch::work() {
  std::unique_lock lock(mutex_);
  while (!closing_ && !queue_.empty()) {
    auto job = queue_.front();
    queue_.pop_front();
    if (job->begun) continue;
    job->begun = true;
    lock.unlock();
    std::optional<common::HttpResponse> answer;
    std::exception_ptr failure;
    try {
      answer = job->fetch();
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    job->answer = std::move(answer);
    job->failure = failure;
    changed_.notify_all();
  }
  // No worker stays with an empty queue: the next add starts a runner.
  --running_;
}

std::optional<common::HttpResponse> ImagePrefetch::take(const std::string& key) {
  std::unique_lock lock(mutex_);
  const auto found = jobs_.find(key);
  if (found == jobs_.end() || found->second.empty()) return std::nullopt;
  auto job = found->second.front();
  found->second.pop_front();
  if (found->second.empty()) jobs_.erase(found);
  if (!job->begun) {
    // Waiting behind the other fetches would only delay this step.
    job->begun = true;
    lock.unlock();
    return job->fetch();
  }
  changed_.wait(lock, [&] { return job->answer || job->failure; });
  if (job->failure) std::rethrow_exception(job->failure);
  return std::move(*job->answer);
}

}  // namespace vidorel::imaging
