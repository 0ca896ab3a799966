#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "http_client.h"
#include "log.h"
#include "proxy_config.h"

namespace vidorel::imaging {

// Log records held back by a worker so they can be written in a fixed order.
struct DeferredLog {
  std::vector<std::pair<common::LogLevel, std::string>> records;
  void add(common::LogLevel level, std::string message) { records.emplace_back(level, std::move(message)); }
  void flush() const {
    for (const auto& [level, message] : records) common::log(level, message);
  }
};

// Runs job(0) … job(n - 1) on at most max_threads threads and returns when all
// are done; with one job or one thread it runs on the caller's thread.
void run_parallel(std::size_t n, std::size_t max_threads, const std::function<void(std::size_t)>& job);

// A plain GET with the same limit for connecting and for waiting on data.
common::HttpResponse fetch_url(const std::string& url, std::chrono::seconds timeout,
                               const std::optional<ProxyConfig>& proxy);

}  // namespace vidorel::imaging
