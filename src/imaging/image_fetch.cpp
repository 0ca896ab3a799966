#include "imaging/image_fetch.h"

#include <algorithm>
#include <atomic>

#include "common/worker_pool.h"
#include "settings/proxy_settings.h"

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
  // Helpers no worker has begun by the time the caller runs out of jobs find
  // none left when it waits for them: a busy pool only means fewer at once.
  std::vector<common::PoolTask<void>> helpers;
  for (std::size_t t = 1; t < threads; ++t) helpers.push_back(common::shared_pool().submit(worker));
  worker();
  for (auto& helper : helpers) helper.get();
}

common::HttpResponse fetch_url(const std::string& url, std::chrono::seconds timeout,
                               const common::ProxyChoice& proxy) {
  common::HttpRequest request(proxy);
  request.url = url;
  request.connect_timeout = timeout;
  request.read_timeout = timeout;
  request.total_timeout = timeout;
  return common::http_request(request);
}

namespace {

// No answer came at all: refused, unresolved, timed out, reset or a broken
// TLS set-up. A refusal by size or a cancel is no matter of the way taken.
bool failed_on_the_way(const common::HttpResponse& response) {
  switch (response.error_kind) {
    case common::HttpErrorKind::refused:
    case common::HttpErrorKind::timeout:
    case common::HttpErrorKind::tls:
    case common::HttpErrorKind::other:
      return true;
    default:
      return false;
  }
}

}  // namespace

common::HttpResponse fetch_image(const std::string& url, std::chrono::seconds timeout, ImageRoute& route) {
  std::unique_lock<std::mutex> alone;
  if (!route.through_proxy() && !route.direct_answered()) alone = std::unique_lock(route.first_attempt());
  if (route.through_proxy()) {
    if (const auto proxy = settings::user_proxy(); proxy.config()) return fetch_url(url, timeout, proxy);
  }
  auto response = fetch_url(url, timeout, common::ProxyChoice::direct());
  if (!failed_on_the_way(response)) {
    if (response.answered()) route.mark_direct_answered();
    return response;
  }
  const auto proxy = settings::user_proxy();
  if (!proxy.config()) return response;
  common::log_warning(std::string(PROXY_FALLBACK_NOTE) + ": " + url + " (" + response.error + ")");
  auto through_proxy = fetch_url(url, timeout, proxy);
  // The proxy leads out where the direct way did not: the rest of the run takes it.
  if (through_proxy.answered()) route.use_proxy();
  return through_proxy;
}

}  // namespace vidorel::imaging
