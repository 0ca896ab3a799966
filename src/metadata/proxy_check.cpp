/*
 * Sends one request to TMDB through a given proxy and turns the result into an outcome that tells
 * which leg failed. check_tmdb_through_proxy makes the blocking transfer and hands the response to
 * classify_proxy_check, which weighs the evidence in order: an answer, the proxy's own status,
 * then curl's transfer code. CURLE_PROXY covers many SOCKS errors, so two helpers sort its detail
 * code.
 */
#include "metadata/proxy_check.h"

#include <curl/curl.h>

#include <chrono>

#include "metadata/tmdb_client.h"

namespace vidorel::metadata {
namespace {

constexpr std::chrono::seconds CHECK_TIMEOUT{15};

// SOCKS errors that mean the login, not the way onward, failed.
bool socks_login_failed(int proxy_error) {
  switch (proxy_error) {
    case CURLPX_USER_REJECTED:
    case CURLPX_NO_AUTH:
    case CURLPX_RECV_AUTH:
    case CURLPX_SEND_AUTH:
      return true;
    default:
      return false;
  }
}

// SOCKS errors by which the proxy says it could not reach the server.
bool socks_target_unreachable(int proxy_error) {
  switch (proxy_error) {
    case CURLPX_REPLY_CONNECTION_REFUSED:
    case CURLPX_REPLY_HOST_UNREACHABLE:
    case CURLPX_REPLY_NETWORK_UNREACHABLE:
    case CURLPX_REPLY_GENERAL_SERVER_FAILURE:
    case CURLPX_REPLY_TTL_EXPIRED:
    case CURLPX_REPLY_NOT_ALLOWED:
    case CURLPX_REQUEST_FAILED:
    case CURLPX_RESOLVE_HOST:
      return true;
    default:
      return false;
  }
}

}  // namespace

ProxyCheckOutcome classify_proxy_check(const common::HttpResponse& response) {
  if (response.answered()) return ProxyCheckOutcome::connected;
  // tinyproxy answers a wrong password with 401 rather than 407.
  if (response.proxy_status == 407 || response.proxy_status == 401)
    return ProxyCheckOutcome::credentials_refused;
  // 401 and 407 have already returned, so a 502 from the proxy ends here, while 0 or 200 goes on
  // to the transfer code.
  if (response.proxy_status >= 300) return ProxyCheckOutcome::tmdb_unreachable;
  switch (response.transfer_code) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
      return ProxyCheckOutcome::proxy_unreachable;
    case CURLE_OPERATION_TIMEDOUT:
      // A time-out alone does not tell which leg stalled: once the first hop stood, the wait was
      // beyond the proxy.
      return response.first_hop_connected ? ProxyCheckOutcome::tmdb_unreachable
                                          : ProxyCheckOutcome::proxy_unreachable;
    case CURLE_COULDNT_RESOLVE_HOST:
      return ProxyCheckOutcome::tmdb_unreachable;
    case CURLE_PROXY:
      if (socks_login_failed(response.proxy_error)) return ProxyCheckOutcome::credentials_refused;
      if (socks_target_unreachable(response.proxy_error)) return ProxyCheckOutcome::tmdb_unreachable;
      // Codes in neither list, such as CURLPX_BAD_VERSION, blame the proxy only when the first hop
      // never connected.
      return response.first_hop_connected ? ProxyCheckOutcome::failed : ProxyCheckOutcome::proxy_unreachable;
    default:
      return ProxyCheckOutcome::failed;
  }
}

ProxyCheck check_tmdb_through_proxy(const ProxyConfig& proxy) {
  common::HttpRequest request(common::ProxyChoice::user(proxy));
  request.url = tmdb_url("/3/configuration");
  request.connect_timeout = CHECK_TIMEOUT;
  request.read_timeout = CHECK_TIMEOUT;
  request.total_timeout = CHECK_TIMEOUT;
  // A reused connection could answer without trying the typed address and login again.
  request.fresh_connection = true;
  request.max_body_bytes = 1u << 20;
  tmdb_rate_limit().acquire();
  const auto response = common::http_request(request);
  ProxyCheck check;
  check.outcome = classify_proxy_check(response);
  check.status = response.status;
  check.detail = response.error;
  return check;
}

}  // namespace vidorel::metadata
