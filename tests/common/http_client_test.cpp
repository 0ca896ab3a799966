#include "common/http_client.h"

#include <gtest/gtest.h>

#include <thread>

#include "common/install_config.h"
#include "proxy_fixtures.h"
#include "standin_fixture.h"
#include "temp_dir.h"

namespace vidorel::common {
namespace {

using test_support::StandinFixture;
using test_support::StandinFixtureOptions;

// Direct, with 5 s limits so that a silent server fails a test and does not stall it. Tests about
// time-outs set their own limits over these.
HttpRequest get(const std::string& url) {
  HttpRequest request(ProxyChoice::direct());
  request.url = url;
  request.connect_timeout = std::chrono::seconds(5);
  request.read_timeout = std::chrono::seconds(5);
  return request;
}

TEST(HttpClient, GetsAnswerWithEncodedQueryAndHeaders) {
  StandinFixture standin;
  auto request = get(standin.base_url() + "/translate_a/single");
  request.query = {{"tl", "fa"}, {"q", "Silent Harbor"}};
  const auto response = http_request(request);
  ASSERT_TRUE(response.answered()) << response.error;
  EXPECT_EQ(response.status, 200);
  EXPECT_NE(response.body.find("بندر خاموش"), std::string::npos);
  // Asked for in capitals: header names match whatever their case.
  EXPECT_NE(response.header("CONTENT-TYPE").find("application/json"), std::string::npos);
}

TEST(HttpClient, NonSuccessStatusIsAnAnswerNotAnError) {
  StandinFixture standin;
  const auto response = http_request(get(standin.base_url() + "/3/find/tt1000001?api_key=wrong"));
  EXPECT_TRUE(response.answered());
  EXPECT_EQ(response.status, 401);
}

TEST(HttpClient, TransportFaultsBecomeErrorValues) {
  struct Case {
    const char* name;
    const char* fault;
    HttpErrorKind kind;
  };
  const Case cases[] = {
      {"delay beyond the read time-out", "delay=2500", HttpErrorKind::timeout},
      {"dropped connection", "drop", HttpErrorKind::other},
      {"truncated body", "truncate", HttpErrorKind::other},
  };
  StandinFixture standin;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    standin.server().clear_faults();
    standin.server().set_fault("/3/find/tt1000001", *standin::parse_fault(c.fault));
    auto request = get(standin.base_url() + "/3/find/tt1000001?api_key=" + test_support::TEST_TMDB_API_KEY);
    // Well under both the 2500 ms delay and the 5 s that get() sets, so the first row times out
    // quickly.
    request.read_timeout = std::chrono::seconds(1);
    const auto response = http_request(request);
    EXPECT_FALSE(response.answered());
    EXPECT_EQ(response.error_kind, c.kind) << response.error;
    EXPECT_FALSE(response.error.empty());
    // This holds for the truncated body too, where an answer had begun: a partial answer reports
    // no status.
    EXPECT_EQ(response.status, 0);
  }
}

// Each wait for data is short while the body trickles in: only a limit on
// the whole transfer ends it.
TEST(HttpClient, WholeTransferLimitEndsATrickle) {
  standin::StandinServer server(test_support::test_standin_options());
  server.get("/slow", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(std::string(12, 'x'), "application/octet-stream");  // not compressed
  });
  ASSERT_TRUE(server.start());
  // Each gap of 250 ms is far below the 3 s read time-out, so the first row gets its whole body.
  // In the second row the 1 s total runs out before the 1.5 s are over. A total of 0 means no
  // limit.
  server.set_fault("/slow", *standin::parse_fault("trickle=250"));  // 6 pieces, 1.5 s
  struct Case {
    const char* name;
    std::chrono::milliseconds total;
    HttpErrorKind kind;
  } cases[] = {
      {"no whole limit", std::chrono::milliseconds(0), HttpErrorKind::none},
      {"a whole limit of 1 s", std::chrono::milliseconds(1000), HttpErrorKind::timeout},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto request = get(server.base_url() + "/slow");
    request.read_timeout = std::chrono::seconds(3);
    request.total_timeout = c.total;
    const auto response = http_request(request);
    EXPECT_EQ(response.error_kind, c.kind) << response.error;
    if (c.kind == HttpErrorKind::none) {
      EXPECT_EQ(response.body, std::string(12, 'x'));
    }
  }
}

TEST(HttpClient, RefusedConnectionIsReadable) {
  // A port that was free a moment ago: nothing listens there.
  int port = 0;
  {
    standin::StandinServer server(test_support::test_standin_options());
    ASSERT_TRUE(server.start());
    // Only the port number outlives the block; the server is destroyed at its end, which leaves
    // the port closed.
    port = server.port();
  }
  const auto response = http_request(get("http://127.0.0.1:" + std::to_string(port) + "/"));
  EXPECT_EQ(response.error_kind, HttpErrorKind::refused);
  EXPECT_NE(response.error.find("connection failed"), std::string::npos) << response.error;
}

TEST(HttpClient, BodyAboveTheCapIsRefused) {
  StandinFixture standin;
  auto request = get(standin.base_url() + "/t/p/w500/fa1.jpg");
  request.max_body_bytes = 1000;
  const auto response = http_request(request);
  EXPECT_EQ(response.error_kind, HttpErrorKind::too_large) << response.error;
  EXPECT_TRUE(response.body.empty());
}

TEST(HttpClient, FollowsRedirects) {
  standin::StandinServer server(test_support::test_standin_options());
  server.get("/moved", [](const httplib::Request&, httplib::Response& response) {
    response.set_redirect("/t/p/w185/fa1.jpg");
  });
  ASSERT_TRUE(server.start());
  const auto response = http_request(get(server.base_url() + "/moved"));
  ASSERT_TRUE(response.answered()) << response.error;
  EXPECT_EQ(response.status, 200);
  // effective_url is where the redirect ended, with the relative target resolved against the
  // server.
  EXPECT_EQ(response.effective_url, server.base_url() + "/t/p/w185/fa1.jpg");
  EXPECT_GT(response.body.size(), 1024u);
}

TEST(HttpClient, DownloadStreamsToFileWithProgressAndCanBeCancelled) {
  StandinFixture standin;
  test_support::TempDir dir;
  const auto request = get(standin.base_url() + "/t/p/w500/fa1.jpg");
  std::uint64_t last_received = 0;
  // Returning true lets the transfer go on; the second download returns false and ends as
  // cancelled.
  auto response = http_download(request, dir / "poster.jpg", [&](std::uint64_t received, std::uint64_t) {
    last_received = received;
    return true;
  });
  ASSERT_TRUE(response.answered()) << response.error;
  EXPECT_EQ(response.status, 200);
  EXPECT_TRUE(response.body.empty());
  const auto size = std::filesystem::file_size(dir / "poster.jpg");
  EXPECT_EQ(size, std::filesystem::file_size(test_support::standin_test_catalogue() / "images" / "fa1.jpg"));
  EXPECT_EQ(last_received, size);

  response =
      http_download(request, dir / "cancelled.jpg", [](std::uint64_t, std::uint64_t) { return false; });
  EXPECT_EQ(response.error_kind, HttpErrorKind::cancelled);
}

TEST(HttpClient, AFailureCarriesItsCodesForAPlainWordReport) {
  int closed = 0;
  {
    standin::StandinServer server(test_support::test_standin_options());
    ASSERT_TRUE(server.start());
    closed = server.port();
  }
  const auto refused = http_request(get("http://127.0.0.1:" + std::to_string(closed) + "/"));
  EXPECT_EQ(refused.transfer_code, 7);  // CURLE_COULDNT_CONNECT
  // This flag tells a first hop that was never reached from one that answered and refused, as the
  // proxy does below.
  EXPECT_FALSE(refused.first_hop_connected);

  std::string skip;
  auto proxy = test_support::ProxyProcess::tinyproxy("vidorel", "tinyPass42", skip);
  // Skips only the proxy half; the refused connection has been checked by now.
  if (!proxy) GTEST_SKIP() << skip;
  StandinFixture standin;
  HttpRequest request(ProxyChoice::user(proxy->config("http", "vidorel", "wrong")));
  request.url = standin.base_url() + "/t/p/w500/fa1.jpg";
  const auto denied = http_request(request);
  EXPECT_FALSE(denied.answered());
  EXPECT_TRUE(denied.proxy_status == 401 || denied.proxy_status == 407) << denied.proxy_status;
  EXPECT_TRUE(denied.first_hop_connected);
  EXPECT_NE(denied.transfer_code, 0);
}

TEST(HttpClient, AFreshConnectionIsNeitherTakenFromThePoolNorLeftInIt) {
  StandinFixture standin;
  auto request = get(standin.base_url() + "/t/p/w500/fa1.jpg");
  ASSERT_EQ(http_request(request).status, 200);  // one connection in the pool
  // Counted after the pool holds a connection, so a difference of 2 means both requests passed it
  // by; taking it even once would give less.
  const auto before = standin.server().connections_accepted();
  request.fresh_connection = true;
  ASSERT_EQ(http_request(request).status, 200);
  ASSERT_EQ(http_request(request).status, 200);
  EXPECT_EQ(standin.server().connections_accepted() - before, 2u);
}

TEST(HttpClient, ReusesConnectionsUnlessSwitchedOff) {
  StandinFixture standin;
  const auto request = get(standin.base_url() + "/t/p/w500/fa1.jpg");
  for (bool reuse : {true, false}) {
    SCOPED_TRACE(reuse ? "reuse" : "no reuse");
    set_http_connection_reuse(reuse);
    const auto server_before = standin.server().connections_accepted();
    const auto client_before = http_connections_opened();
    for (int i = 0; i < 5; ++i) ASSERT_EQ(http_request(request).status, 200);
    const auto expected = reuse ? 1u : 5u;
    EXPECT_EQ(standin.server().connections_accepted() - server_before, expected);
    EXPECT_EQ(http_connections_opened() - client_before, expected);
  }
  // The switch outlives this test, so it goes back on for the tests that follow.
  set_http_connection_reuse(true);
}

TEST(HttpClient, ParallelRequestsShareThePool) {
  StandinFixture standin;
  const auto request = get(standin.base_url() + "/t/p/w500/fa1.jpg");
  std::vector<std::thread> threads;
  std::atomic<int> ok{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 10; ++i)
        if (http_request(request).status == 200) ++ok;
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(ok.load(), 40);
  // Four threads have at most 4 requests under way at once, so a fifth connection would mean that
  // an idle one was left unused.
  EXPECT_LE(standin.server().connections_accepted(), 4u);
}

TEST(HttpClient, HttpsNeedsTheTestCa) {
  for (bool trusted : {true, false}) {
    SCOPED_TRACE(trusted ? "test CA configured" : "no CA configured");
    StandinFixtureOptions options;
    options.tls = true;
    options.trust_certificate = trusted;
    StandinFixture standin(options);
    ASSERT_EQ(standin.base_url().rfind("https://127.0.0.1:", 0), 0u);
    const auto response = http_request(get(standin.base_url() + "/t/p/w500/fa1.jpg"));
    // The two rounds differ only in whether the server's certificate is trusted, so the failure
    // must be of kind tls and not a general one.
    if (trusted) {
      EXPECT_TRUE(response.answered()) << response.error;
      EXPECT_EQ(response.status, 200);
    } else {
      EXPECT_EQ(response.error_kind, HttpErrorKind::tls) << response.error;
      EXPECT_NE(response.error.find("TLS"), std::string::npos);
    }
  }
}

TEST(HttpClient, UnknownProxyTypeIsRefused) {
  // Nothing needs to listen on these ports: the error kind is proxy, not refused, so the type
  // itself was turned down.
  auto request = get("http://127.0.0.1:1/");
  request.proxy = ProxyChoice::user(ProxyConfig{"ftp", "127.0.0.1", "21", "", ""});
  const auto response = http_request(request);
  EXPECT_EQ(response.error_kind, HttpErrorKind::proxy);
}

TEST(HttpClient, UrlEncodingRoundTrips) {
  const std::string text = "a b&c=d/é؟‌+";
  EXPECT_EQ(url_encode("a b&c"), "a%20b%26c");
  // Both readings of a plus give the text back, because url_encode writes + as an escape and a
  // blank as %20, leaving no bare plus to misread.
  for (const auto plus : {PlusSign::literal, PlusSign::space})
    EXPECT_EQ(percent_decode(url_encode(text), plus), text);
}

TEST(HttpClient, PercentDecodingReadsPlusAsAskedAndLeavesBrokenEscapes) {
  // "%2B+" read with PlusSign::space gives "+ ": only the bare plus turns into a blank. A percent
  // sign without two hex digits after it stays as written, so "%zz%4%" comes back whole. The split
  // literal keeps the A from being read as part of the escape \x8C.
  const struct {
    const char* text;
    PlusSign plus;
    const char* decoded;
  } cases[] = {
      {"a+b%20c", PlusSign::space, "a b c"},
      {"a+b%20c", PlusSign::literal, "a+b c"},
      {"%2B+", PlusSign::space, "+ "},
      {"%zz%4%", PlusSign::literal, "%zz%4%"},
      {"%e2%80%8C%41", PlusSign::literal,
       "\xE2\x80\x8C"
       "A"},
      // Bytes come back as sent, whether or not they are UTF-8.
      {"%FF", PlusSign::space, "\xFF"},
  };
  for (const auto& c : cases) EXPECT_EQ(percent_decode(c.text, c.plus), c.decoded) << c.text;
}

TEST(RetryAfter, SecondsAndTheThreeDateFormsCountedFromNow) {
  using namespace std::chrono;
  // Sun, 06 Nov 1994 08:49:37 GMT
  const system_clock::time_point now = sys_days(1994y / November / 6) + 8h + 49min + 37s;
  struct Case {
    const char* value;
    std::optional<milliseconds> wait;
  };
  // Waits are counted from 08:49:37, so 08:50:07 gives 30 s. A date gone by gives 0, while
  // unreadable text gives nullopt, so the two stay apart. The number too large for 64 bits is
  // capped at 24 hours. 31 February is refused and not rolled over into March.
  const Case cases[] = {
      {"2", 2s},
      {" 120 ", 120s},
      {"0", 0s},
      {"99999999999999999999999", hours(24)},
      {"Sun, 06 Nov 1994 08:50:07 GMT", 30s},
      {"Sunday, 06-Nov-94 08:49:47 GMT", 10s},
      {"Sun Nov  6 08:49:42 1994", 5s},
      {"Mon, 07 Nov 1994 08:49:37 GMT", 24h},
      {"Sun, 06 Nov 1994 08:00:00 GMT", 0s},  // gone by
      {"", std::nullopt},
      {"-5", std::nullopt},
      {"2.5", std::nullopt},
      {"soon", std::nullopt},
      {"Sun, 06 Nov 1994 08:49:37 CET", std::nullopt},
      {"Sun, 31 Feb 1994 08:49:37 GMT", std::nullopt},
      {"Sun, 06 Nob 1994 08:49:37 GMT", std::nullopt},
      {"Sun, 06 Nov 1994 25:49:37 GMT", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(parse_retry_after(c.value, now), c.wait);
  }
  // Parts of a second left of a date count as waiting.
  EXPECT_EQ(parse_retry_after("Sun, 06 Nov 1994 08:49:38 GMT", now + 250ms), 750ms);
}

}  // namespace
}  // namespace vidorel::common
