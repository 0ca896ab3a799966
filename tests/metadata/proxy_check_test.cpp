// Telling the user where a check through a proxy failed, from the transfer's codes.
#include "metadata/proxy_check.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

namespace vidorel::metadata {
namespace {

// Builds a failed response from the transfer code, the proxy's CONNECT status, its SOCKS error and
// whether the first hop was reached. The defaults stand for a proxy that was reached and reported
// no error of its own, so a case passes just what differs.
common::HttpResponse failure(int code, long proxy_status = 0, int proxy_error = 0, bool connected = true) {
  common::HttpResponse response;
  response.error_kind = common::HttpErrorKind::other;
  response.error = "failed";
  response.transfer_code = code;
  response.proxy_status = proxy_status;
  response.proxy_error = proxy_error;
  response.first_hop_connected = connected;
  return response;
}

TEST(ProxyCheck, EachFailureIsToldByWhereItLies) {
  using O = ProxyCheckOutcome;
  // The two answered responses leave the error fields at their defaults. A 401 in status came from
  // TMDB and counts as connected, whereas a 401 in proxy_status came from the proxy and means
  // refused credentials.
  common::HttpResponse answered;
  answered.status = 200;
  common::HttpResponse refused_key;  // TMDB said no to the key: the way itself works
  refused_key.status = 401;
  // The transfer code alone does not settle the outcome. CURLE_RECV_ERROR is refused credentials
  // with CONNECT status 407 but an unreachable TMDB with 502, and CURLE_OPERATION_TIMEDOUT lies
  // with the proxy or behind it depending on first_hop_connected.
  const struct {
    const char* name;
    common::HttpResponse response;
    ProxyCheckOutcome outcome;
  } cases[] = {
      {"answer 200", answered, O::connected},
      {"answer 401 from TMDB", refused_key, O::connected},
      {"CONNECT 407", failure(CURLE_RECV_ERROR, 407), O::credentials_refused},
      {"CONNECT 401 (tinyproxy, wrong password)", failure(CURLE_RECV_ERROR, 401), O::credentials_refused},
      {"CONNECT 403", failure(CURLE_RECV_ERROR, 403), O::tmdb_unreachable},
      {"CONNECT 502", failure(CURLE_RECV_ERROR, 502), O::tmdb_unreachable},
      {"SOCKS5 login refused", failure(CURLE_PROXY, 0, CURLPX_USER_REJECTED), O::credentials_refused},
      {"SOCKS5 wants a login", failure(CURLE_PROXY, 0, CURLPX_NO_AUTH), O::credentials_refused},
      {"SOCKS target refused", failure(CURLE_PROXY, 0, CURLPX_REPLY_CONNECTION_REFUSED), O::tmdb_unreachable},
      {"SOCKS4 request rejected", failure(CURLE_PROXY, 0, CURLPX_REQUEST_FAILED), O::tmdb_unreachable},
      {"SOCKS host unreachable", failure(CURLE_PROXY, 0, CURLPX_REPLY_HOST_UNREACHABLE), O::tmdb_unreachable},
      {"proxy closed before a SOCKS answer", failure(CURLE_PROXY, 0, CURLPX_RECV_CONNECT, false),
       O::proxy_unreachable},
      {"proxy port closed", failure(CURLE_COULDNT_CONNECT, 0, 0, false), O::proxy_unreachable},
      {"proxy name unknown", failure(CURLE_COULDNT_RESOLVE_PROXY, 0, 0, false), O::proxy_unreachable},
      {"time-out before the proxy answered", failure(CURLE_OPERATION_TIMEDOUT, 0, 0, false),
       O::proxy_unreachable},
      {"time-out behind the proxy", failure(CURLE_OPERATION_TIMEDOUT, 0, 0, true), O::tmdb_unreachable},
      {"TMDB name unknown", failure(CURLE_COULDNT_RESOLVE_HOST), O::tmdb_unreachable},
      {"TLS refused", failure(CURLE_PEER_FAILED_VERIFICATION), O::failed},
      {"nothing came back", failure(CURLE_GOT_NOTHING), O::failed},
  };
  // The name is printed on a mismatch because several rows share an outcome.
  for (const auto& c : cases) EXPECT_EQ(classify_proxy_check(c.response), c.outcome) << c.name;
}

}  // namespace
}  // namespace vidorel::metadata
