/*
 * Runs queued fetches on a few worker threads and hands each answer to the caller asking for its
 * key. A job sits in both the per-key list and the work queue; whichever of work and take first
 * sets begun under the mutex runs its fetch, so it runs once.
 */
#include "image_prefetch.h"

#include <algorithm>

namespace vidorel::imaging {

ImagePrefetch::ImagePrefetch(std::size_t at_once) : at_once_(std::max<std::size_t>(1, at_once)) {}

ImagePrefetch::~ImagePrefetch() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
    queue_.clear();
  }
  changed_.notify_all();
  for (auto& worker : workers_) worker.join();
}

void ImagePrefetch::add(const std::string& key, Fetch fetch) {
  auto job = std::make_shared<Job>();
  job->fetch = std::move(fetch);
  {
    std::lock_guard lock(mutex_);
    jobs_[key].push_back(job);
    queue_.push_back(job);
    // Threads start on demand, one for each add until at_once_ is reached.
    if (workers_.size() < at_once_) workers_.emplace_back([this] { work(); });
  }
  changed_.notify_all();
}

void ImagePrefetch::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return closing_ || !queue_.empty(); });
    if (closing_) return;
    auto job = queue_.front();
    queue_.pop_front();
    // take runs a waiting job itself but leaves it in the queue, so it is skipped here.
    if (job->begun) continue;
    job->begun = true;
    // Unlocked while fetching, so add, take and the other workers can go on.
    lock.unlock();
    auto answer = job->fetch();
    lock.lock();
    job->answer = std::move(answer);
    changed_.notify_all();
  }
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
  changed_.wait(lock, [&] { return job->answer.has_value(); });
  return std::move(*job->answer);
}

}  // namespace vidorel::imaging
