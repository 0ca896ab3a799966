// Lookups through real proxy servers on loopback.
#include <gtest/gtest.h>

#include "common/http_client.h"
#include "metadata/title_lookup.h"
#include "metadata/tmdb_client.h"
#include "proxy_fixtures.h"
#include "standin_fixture.h"
#include "temp_dir.h"

namespace vidorel::metadata {
namespace {

using test_support::ProxyProcess;

// The same user name is given to the proxy at its start and to the client's configuration; only
// the password varies between tests.
const char* USER = "vidorel";
// ":" and "@" must not break anything (tinyproxy's configuration takes letters and digits only).
const char* SOCKS_PASSWORD = "s3cr:t@pass";
const char* HTTP_PASSWORD = "tinyPass42";

struct ProxyCase {
  const char* name;
  const char* type;
  // When false, the client's configuration is built without user and password, as in the SOCKS4
  // row.
  bool with_credentials;
  const char* password = "";
};

// Test names in ctest's list read as the case, not as raw bytes.
void PrintTo(const ProxyCase& c, std::ostream* out) { *out << c.name; }

// Gives back null when the proxy cannot be started, with the reason in skip, so that callers skip
// the test instead of failing it. Any type other than http and socks5 gets dante, which is started
// without credentials.
std::unique_ptr<ProxyProcess> start_proxy(const ProxyCase& c, std::string& skip) {
  const std::string type = c.type;
  if (type == "http") return ProxyProcess::tinyproxy(USER, c.password, skip);
  if (type == "socks5") return ProxyProcess::microsocks(USER, c.password, skip);
  return ProxyProcess::dante(skip);
}

class ThroughProxy : public ::testing::TestWithParam<ProxyCase> {};

TEST_P(ThroughProxy, LookupReachesTheStandin) {
  const auto& c = GetParam();
  std::string skip;
  auto proxy = start_proxy(c, skip);
  if (!proxy) GTEST_SKIP() << skip;
  test_support::ScopedAppData app;
  test_support::StandinFixture standin;
  setup_cache();
  const auto config = c.with_credentials ? proxy->config(c.type, USER, c.password) : proxy->config(c.type);
  const auto record = get_movie_or_tv_info("tt1000001", common::ProxyChoice::user(config));
  ASSERT_TRUE(record) << test_support::read_text(app / "orvanta.log");
  EXPECT_EQ(record->title_fa(), "فیلم آزمایشی");
  // One find request and two details requests: the whole lookup went through the proxy and nothing
  // was repeated.
  EXPECT_EQ(standin.server().requests_total(), 3u);
  const std::string log = test_support::read_text(app / "orvanta.log");
  if (c.with_credentials) {
    EXPECT_EQ(log.find(c.password), std::string::npos);
  }
}

// A suite of its own, because the SOCKS4 row has no password to get wrong.
class WrongProxyPassword : public ::testing::TestWithParam<ProxyCase> {};

TEST_P(WrongProxyPassword, FailsWithAReadableError) {
  const auto& c = GetParam();
  std::string skip;
  auto proxy = start_proxy(c, skip);
  if (!proxy) GTEST_SKIP() << skip;
  test_support::StandinFixture standin;
  // The proxy was started with c.password, so "wrong" must be turned down by the proxy itself.
  common::HttpRequest request(common::ProxyChoice::user(proxy->config(c.type, USER, "wrong")));
  request.url = tmdb_url("/3/find/tt1000001");
  const auto response = common::http_request(request);
  EXPECT_EQ(response.error_kind, common::HttpErrorKind::proxy) << response.error;
  EXPECT_NE(response.error.find("proxy"), std::string::npos) << response.error;
  // Shows that the refusal came before anything reached the target; the client did not fall back
  // to a direct connection.
  EXPECT_EQ(standin.server().requests_total(), 0u);
}

// The last argument builds the test names; GoogleTest accepts letters, digits and underscores
// there, so the name of each case must keep to them.
INSTANTIATE_TEST_SUITE_P(
    RealProxies, ThroughProxy,
    ::testing::Values(ProxyCase{"tinyproxy_http_basic_auth", "http", true, HTTP_PASSWORD},
                      ProxyCase{"microsocks_socks5_password", "socks5", true, SOCKS_PASSWORD},
                      ProxyCase{"dante_socks4", "socks4", false}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    RealProxies, WrongProxyPassword,
    ::testing::Values(ProxyCase{"tinyproxy_http_basic_auth", "http", true, HTTP_PASSWORD},
                      ProxyCase{"microsocks_socks5_password", "socks5", true, SOCKS_PASSWORD}),
    [](const auto& info) { return std::string(info.param.name); });

// For an https target an HTTP proxy opens a tunnel with CONNECT and relays encrypted bytes, a
// different path from the plain requests above. The credentials have to go with that CONNECT.
TEST(ThroughProxyTls, HttpsTargetThroughHttpProxy) {
  std::string skip;
  auto proxy = ProxyProcess::tinyproxy(USER, HTTP_PASSWORD, skip);
  if (!proxy) GTEST_SKIP() << skip;
  test_support::StandinFixtureOptions options;
  options.tls = true;
  test_support::StandinFixture standin(options);
  common::HttpRequest request(common::ProxyChoice::user(proxy->config("http", USER, HTTP_PASSWORD)));
  request.url = tmdb_url("/3/find/tt1000001");
  const auto response = common::http_request(request);
  // The status means something only once an answer has arrived, so a transport error stops the
  // test here and is printed.
  ASSERT_TRUE(response.answered()) << response.error;
  EXPECT_EQ(response.status, 200);
}

}  // namespace
}  // namespace vidorel::metadata
