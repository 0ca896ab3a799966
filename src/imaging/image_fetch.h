#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/http_client.h"
#include "common/log.h"
#include "common/proxy_choice.h"

namespace vidorel::imaging {

// Log records held back by a worker so they can be written in a fixed order.
struct DeferredLog {
  std::vector<std::pair<common::LogLevel, std::string>> records;
  void add(common::LogLevel level, std::string message) { records.emplace_back(level, std::move(message)); }
  void flush() const {
    for (const auto& [level, message] : records) common::log(level, message);
  }
};

// Runs job(0) … job(n - 1) on at most max_threads threads of the worker pool
// and the caller's, and returns when all are done (then rethrows the first
// exception a job threw); with one job or one thread it runs on the caller's.
void run_parallel(std::size_t n, std::size_t max_threads, const std::function<void(std::size_t)>& job);

// A plain GET with the same limit for connecting, for each wait on data and
// for the whole transfer, the user's proxy or direct.
common::HttpResponse fetch_url(const std::string& url, std::chrono::seconds timeout,
                               const common::ProxyChoice& proxy);

// Where the image downloads of one batch run go that start without the
// user's proxy: direct, until a direct attempt fails on the way (no answer)
// while a proxy is set; from then on, through that proxy for the rest of the
// run. Shared by the run's poster threads.
//
// Until one direct attempt has been answered, fetches on the route go one at
// a time: when the direct way is closed, the run waits out one failed attempt,
// not one per parallel fetch.
class ImageRoute {
 public:
  bool through_proxy() const { return through_proxy_.load(); }
  void use_proxy() { through_proxy_.store(true); }
  bool direct_answered() const { return direct_answered_.load(); }
  void mark_direct_answered() { direct_answered_.store(true); }
  std::mutex& first_attempt() { return first_attempt_; }

 private:
  std::atomic<bool> through_proxy_{false};
  std::atomic<bool> direct_answered_{false};
  std::mutex first_attempt_;
};

// fetch_url along the route. A direct attempt that gets no answer is made
// once more through the user's proxy (settings::user_proxy()) when
// there is one, and that switches the route; an answer of any status never does.
common::HttpResponse fetch_image(const std::string& url, std::chrono::seconds timeout, ImageRoute& route);

// The log line written when a direct image fetch falls back to the proxy.
inline constexpr std::string_view PROXY_FALLBACK_NOTE = "اتصال مستقیم ناموفق بود؛ تلاش از طریق پراکسی";

}  // namespace vidorel::imaging
