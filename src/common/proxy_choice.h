#pragma once

#include <optional>
#include <utility>

#include "common/proxy_config.h"

namespace vidorel::common {

// The way a network call takes: the user's proxy or direct. It has no default
// on purpose, so that every call says which at the call and a new one cannot
// slip past the user's proxy, or into it, unnoticed.
class ProxyChoice {
 public:
  static ProxyChoice direct() { return ProxyChoice(std::nullopt); }
  // The user's proxy as settings::user_proxy() reads it (tests hand in a
  // proxy of their own); nothing there means the user has none, and the call
  // goes direct as well.
  static ProxyChoice user(std::optional<ProxyConfig> proxy) { return ProxyChoice(std::move(proxy)); }

  // What the HTTP client connects through; nothing means no proxy of ours.
  const std::optional<ProxyConfig>& config() const { return config_; }

 private:
  explicit ProxyChoice(std::optional<ProxyConfig> config) : config_(std::move(config)) {}
  std::optional<ProxyConfig> config_;
};

}  // namespace vidorel::common
