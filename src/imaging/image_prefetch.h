#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/http_client.h"
#include "common/worker_pool.h"

namespace vidorel::imaging {

// The image fetches of one title begun together, a few at a time on the
// worker pool, so the title waits on the network about once instead of once
// per image. Each fetch is taken by the step that needs it, in the form that
// step would have made it, failure or exception included; a step whose fetch
// was never added makes it itself.
class ImagePrefetch {
 public:
  static constexpr std::size_t AT_ONCE = 4;
  using Fetch = std::function<common::HttpResponse()>;

  explicit ImagePrefetch(std::size_t at_once = AT_ONCE);
  // Drops the fetches not begun and waits for those under way.
  ~ImagePrefetch();
  ImagePrefetch(const ImagePrefetch&) = delete;
  ImagePrefetch& operator=(const ImagePrefetch&) = delete;

  // Queues a fetch under key; one key may be added more than once, and each
  // addition is taken once.
  void add(const std::string& key, Fetch fetch);
  // The oldest addition under key: its answer once fetched (a fetch not yet
  // begun is made now, on the caller's thread); rethrows what the fetch
  // threw. Nothing when none is left.
  std::optional<common::HttpResponse> take(const std::string& key);

  // The keys of the steps that fetch, for add and take alike.
  static std::string key(const char* step, const std::string& url) { return std::string(step) + " " + url; }

 private:
  struct Job {
    Fetch fetch;
    bool begun = false;
    std::optional<common::HttpResponse> answer;
    std::exception_ptr failure;
  };
  // Takes queued fetches until none is left.
  void work();

  const std::size_t at_once_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, std::deque<std::shared_ptr<Job>>> jobs_;
  std::deque<std::shared_ptr<Job>> queue_;  // in the order added
  std::vector<common::PoolTask<void>> runners_;
  std::size_t running_ = 0;  // runners queued or at work
  bool closing_ = false;
};

}  // namespace vidorel::imaging
