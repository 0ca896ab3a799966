#pragma once

#include <string>

#include "common/http_client.h"
#include "common/proxy_config.h"

// One TMDB request through a proxy the user typed, told in plain words.
namespace vidorel::metadata {

enum class ProxyCheckOutcome {
  connected,            // TMDB answered through the proxy
  credentials_refused,  // 407/401 to CONNECT, or the SOCKS login failed
  proxy_unreachable,    // no connection to the proxy itself
  tmdb_unreachable,     // the proxy stood but could not reach TMDB
  failed,               // anything else (TLS, a broken answer, ...)
};

struct ProxyCheck {
  ProxyCheckOutcome outcome = ProxyCheckOutcome::failed;
  long status = 0;     // TMDB's status when it answered
  std::string detail;  // the client's readable reason when it did not
};

// Where the failure lies, from the transfer's codes alone.
ProxyCheckOutcome classify_proxy_check(const common::HttpResponse& response);

// Asks TMDB for its configuration through proxy on a connection of its own,
// once, without retries. Blocks up to the time-out: never on the interface thread.
ProxyCheck check_tmdb_through_proxy(const ProxyConfig& proxy);

}  // namespace vidorel::metadata
