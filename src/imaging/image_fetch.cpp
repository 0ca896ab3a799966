#include "image_fetch.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace vidorel::imaging {

void run_parallel(std::size_t n, std::size_t max_threads, const std::function<void(std::size_t)>& job) {
  const std::size_t threads = std::min(n, std::max<std::size_t>(max_threads, 1));
  if (threads <= 1) {
    for (std::size_t i = 0; i < n; ++i) job(i);
    return;
  }
  std::atomic<std::size_t> next{0};
  auto worker = [&] {
    for (std::size_t i = next++; i < n; i = next++) job(i);
  };
  std::vector<std::thread> pool;
  pool.reserve(threads - 1);
  for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(worker);
  worker();
  for (auto& thread : pool) thread.join();
}

common::HttpResponse fetch_url(const std::string& url, std::chrono::seconds timeout,
                               const std::optional<ProxyConfig>& proxy) {
  common::HttpRequest request;
  request.url = url;
  request.connect_timeout = timeout;
  request.read_timeout = timeout;
  request.proxy = proxy;
  return common::http_request(request);
}

}  // namespace vidorel::imaging
