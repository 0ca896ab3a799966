/*
 * Tests the local HTTP server that stands in for the film service, and the small fault language
 * that makes it misbehave on demand. A fault text is parsed into a structure and attached to a
 * path, either from faults.json in the catalogue or through set_fault, and requests to that path
 * use up its statuses in turn before normal answers resume. The server also keeps counts, a log
 * and arrival times, which the tests read back after sending requests.
 */
#include "standin_server.h"

#include <gtest/gtest.h>

#include "http_client.h"
#include "standin_fixture.h"
#include "temp_dir.h"

namespace vidorel::standin {
namespace {

TEST(ParseFault, ReadsEveryPart) {
  // Parts are separated by semicolons and statuses by commas. "drop" inside the status list
  // becomes DROP_STATUS for that one turn, whereas "drop" as a part of its own sets
  // drop_connection.
  const auto fault = parse_fault("status=503,drop,200;delay=30;truncate;nonjson;drop");
  ASSERT_TRUE(fault);
  EXPECT_EQ(fault->statuses, (std::vector<int>{503, DROP_STATUS, 200}));
  EXPECT_EQ(fault->delay, std::chrono::milliseconds(30));
  EXPECT_TRUE(fault->truncated_body);
  EXPECT_TRUE(fault->non_json_body);
  EXPECT_TRUE(fault->drop_connection);
  std::string error;
  EXPECT_FALSE(parse_fault("status=abc", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(parse_fault("explode"));
  EXPECT_FALSE(parse_fault("status=429;retry_after="));
  // The date contains a comma, colons and spaces, yet must come through unchanged: only a
  // semicolon ends the value.
  const auto dated = parse_fault("status=429;retry_after=Sun, 06 Nov 1994 08:49:37 GMT");
  ASSERT_TRUE(dated);
  EXPECT_EQ(dated->retry_after, "Sun, 06 Nov 1994 08:49:37 GMT");
}

common::HttpResponse fetch(const std::string& url) {
  common::HttpRequest request(common::ProxyChoice::direct());
  request.url = url;
  return common::http_request(request);
}

TEST(StandinServer, CatalogueKeyFaultsFileAndPathSafety) {
  test_support::TempDir catalogue;
  std::filesystem::create_directories(catalogue / "3/movie");
  test_support::write_text(catalogue / "standin.json", R"({"api_key": "k1"})");
  test_support::write_text(catalogue / "faults.json", R"({"/3/movie/1": "status=429"})");
  test_support::write_text(catalogue / "3/movie/1.json", R"({"id": 1})");
  // Placed at the catalogue root, outside the "3" folder, so that a path climbing out of "3" would
  // find a real file. The 404 answers below therefore mean the climb was refused.
  test_support::write_text(catalogue / "secret.json", R"({"secret": true})");
  StandinOptions options;
  options.catalogue = catalogue.path();
  StandinServer server(options);
  ASSERT_TRUE(server.start());
  const std::string base = server.base_url();

  struct Case {
    std::string target;
    long status;
  };
  // The order matters: the first request uses up the 429 from faults.json, and the same path then
  // gives 200. A wrong or absent key gives 401 even for a film that exists.
  const Case cases[] = {
      {"/3/movie/1?api_key=k1", 429},  // from faults.json, once
      {"/3/movie/1?api_key=k1&language=fa", 200},
      {"/3/movie/1?api_key=wrong", 401},
      {"/3/movie/1", 401},
      {"/3/movie/2?api_key=k1", 404},
      {"/3/%2e%2e/secret?api_key=k1", 404},
      {"/3/..%2fsecret?api_key=k1", 404},
      {"/t/p/w500/..%2f..%2fsecret.json", 404},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    const auto response = fetch(base + c.target);
    ASSERT_TRUE(response.answered()) << response.error;
    EXPECT_EQ(response.status, c.status);
  }
  // The first four cases share this path; the count ignores the query and includes the two refused
  // for their key. The log masks the key, and all eight requests must travel over one kept-alive
  // connection.
  EXPECT_EQ(server.requests("/3/movie/1"), 4u);
  EXPECT_EQ(server.request_log().front(), "GET /3/movie/1?api_key=****");
  EXPECT_EQ(server.connections_accepted(), 1u);
}

// Retry-After comes with the injected statuses only; every request's arrival is kept in order.
TEST(StandinServer, RetryAfterWithInjectedStatusesAndArrivalTimes) {
  test_support::StandinFixture standin;
  standin.server().set_fault("/3/find/tt1000001", *parse_fault("status=429,503,200;retry_after=2"));
  const std::string url = standin.base_url() + "/3/find/tt1000001?api_key=" + test_support::TEST_TMDB_API_KEY;
  const auto before = std::chrono::steady_clock::now();
  // Three statuses are listed but four requests are made: the listed 200 carries no Retry-After,
  // and the fourth request finds the list used up and is answered normally.
  const struct {
    long status;
    const char* retry_after;
  } expected[] = {{429, "2"}, {503, "2"}, {200, ""}, {200, ""}};
  for (const auto& e : expected) {
    const auto response = fetch(url);
    EXPECT_EQ(response.status, e.status);
    EXPECT_EQ(response.header("Retry-After"), e.retry_after);
  }
  fetch(standin.base_url() + "/t/p/w500/none.jpg");
  const auto arrivals = standin.server().arrivals();
  // Four lookups and one picture request make five; the picture counts although no such file
  // exists. Times may be equal, hence "less or equal" below.
  ASSERT_EQ(arrivals.size(), 5u);
  EXPECT_EQ(arrivals.front().path, "/3/find/tt1000001");
  EXPECT_EQ(arrivals.back().path, "/t/p/w500/none.jpg");
  EXPECT_GE(arrivals.front().at, before);
  for (std::size_t i = 1; i < arrivals.size(); ++i) EXPECT_LE(arrivals[i - 1].at, arrivals[i].at);
}

TEST(StandinServer, AddedRoutesGetFaultsToo) {
  StandinServer server(test_support::test_standin_options());
  server.post("/api/echo", [](const httplib::Request& request, httplib::Response& response) {
    response.set_content(request.body, "application/json");
  });
  // The fault is set on a route the test added itself. It answers the first POST with 502 in place
  // of the handler; the second POST reaches the handler, which returns the body it was sent.
  server.set_fault("/api/echo", *parse_fault("status=502"));
  ASSERT_TRUE(server.start());
  common::HttpRequest request(common::ProxyChoice::direct());
  request.method = "POST";
  request.url = server.base_url() + "/api/echo";
  request.body = R"({"a": 1})";
  request.content_type = "application/json";
  EXPECT_EQ(common::http_request(request).status, 502);
  const auto second = common::http_request(request);
  EXPECT_EQ(second.status, 200);
  EXPECT_EQ(second.body, request.body);
}

}  // namespace
}  // namespace vidorel::standin
