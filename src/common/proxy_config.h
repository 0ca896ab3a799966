#pragma once

#include <string>

namespace vidorel {

// The user's proxy as separate parts, so that nothing ever has to parse an
// address with credentials in it (a password may hold ":", "@" or "/").
struct ProxyConfig {
  std::string type;  // "http", "https", "socks4" or "socks5"
  std::string host;
  std::string port;
  std::string username;
  std::string password;

  bool has_credentials() const { return !username.empty() && !password.empty(); }
};

}  // namespace vidorel
