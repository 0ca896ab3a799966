#include "standin_server.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/http_client.h"
#include "common/json_io.h"
#include "standin_fixture.h"
#include "temp_dir.h"

namespace vidorel::standin {
namespace {

// The word drop has two meanings by place: inside the status list it becomes an entry,
// DROP_STATUS, which takes its turn between 503 and 200; as a part of its own after a semicolon it
// sets drop_connection.
TEST(ParseFault, ReadsEveryPart) {
  const auto fault = parse_fault("status=503,drop,200;delay=30;truncate;nonjson;drop");
  ASSERT_TRUE(fault);
  EXPECT_EQ(fault->statuses, (std::vector<int>{503, DROP_STATUS, 200}));
  EXPECT_EQ(fault->delay, std::chrono::milliseconds(30));
  EXPECT_TRUE(fault->truncated_body);
  EXPECT_TRUE(fault->non_json_body);
  EXPECT_TRUE(fault->drop_connection);
  std::string error;
  // Three ways to be refused: a status that is no number, which also has to fill the error text,
  // an unknown word, and retry_after with nothing behind the equals sign.
  EXPECT_FALSE(parse_fault("status=abc", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(parse_fault("explode"));
  EXPECT_FALSE(parse_fault("status=429;retry_after="));
  // An HTTP date holds a comma, spaces and colons, so the value must be kept whole up to a
  // semicolon or the end, not split at commas as the status list is.
  const auto dated = parse_fault("status=429;retry_after=Sun, 06 Nov 1994 08:49:37 GMT");
  ASSERT_TRUE(dated);
  EXPECT_EQ(dated->retry_after, "Sun, 06 Nov 1994 08:49:37 GMT");
}

// Sends a GET straight to the server, with the direct proxy choice, so that a proxy set on the
// machine does not come between the test and the local port.
common::HttpResponse fetch(const std::string& url) {
  common::HttpRequest request(common::ProxyChoice::direct());
  request.url = url;
  return common::http_request(request);
}

// The catalogue is written to disk before the server starts. secret.json lies in its root, one
// level above 3/, so a path that climbs out of 3/ would reach a file that really exists, and a 404
// means the climb was refused.
TEST(StandinServer, CatalogueKeyFaultsFileAndPathSafety) {
  test_support::TempDir catalogue;
  std::filesystem::create_directories(catalogue / "3/movie");
  test_support::write_text(catalogue / "standin.json", R"({"api_key": "k1"})");
  test_support::write_text(catalogue / "faults.json", R"({"/3/movie/1": "status=429"})");
  test_support::write_text(catalogue / "3/movie/1.json", R"({"id": 1})");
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
  // The rows run in this order against one server. The first uses up the only 429, so the second
  // finds the same path answering 200, and the refused keys come after that. Decoded, %2e%2e is
  // two dots and %2f is a slash: /3/%2e%2e/secret would become /3/../secret.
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
  // Four rows have this path: the 429, the 200 and both 401s. Requests are counted by path without
  // the query, and refused ones count too.
  EXPECT_EQ(server.requests("/3/movie/1"), 4u);
  // The key's value must not reach the log, though the rest of the request line does.
  EXPECT_EQ(server.request_log().front(), "GET /3/movie/1?api_key=****");
  // Eight requests over one connection: the client keeps it open and reuses it, and neither the
  // 401 nor the 404 answers may close it.
  EXPECT_EQ(server.connections_accepted(), 1u);
}

// Retry-After comes with the injected statuses only; every request's arrival is kept in order.
TEST(StandinServer, RetryAfterWithInjectedStatusesAndArrivalTimes) {
  test_support::StandinFixture standin;
  standin.server().set_fault("/3/find/tt1000001", *parse_fault("status=429,503,200;retry_after=2"));
  const std::string url = standin.base_url() + "/3/find/tt1000001?api_key=" + test_support::TEST_TMDB_API_KEY;
  const auto before = std::chrono::steady_clock::now();
  // Four requests meet three listed statuses. The third row is the 200 from the list and the
  // fourth comes when the list is used up; neither carries Retry-After, so the header goes with
  // the 429 and the 503 alone.
  const struct {
    long status;
    const char* retry_after;
  } expected[] = {{429, "2"}, {503, "2"}, {200, ""}, {200, ""}};
  for (const auto& e : expected) {
    const auto response = fetch(url);
    EXPECT_EQ(response.status, e.status);
    EXPECT_EQ(response.header("Retry-After"), e.retry_after);
  }
  // The answer is of no interest, only the arrival, which makes five together with the four above.
  // It also shows that image paths are recorded like API paths.
  fetch(standin.base_url() + "/t/p/w500/none.jpg");
  const auto arrivals = standin.server().arrivals();
  ASSERT_EQ(arrivals.size(), 5u);
  EXPECT_EQ(arrivals.front().path, "/3/find/tt1000001");
  EXPECT_EQ(arrivals.back().path, "/t/p/w500/none.jpg");
  EXPECT_GE(arrivals.front().at, before);
  // Neighbours may be equal, because two requests can fall within one tick of the clock.
  for (std::size_t i = 1; i < arrivals.size(); ++i) EXPECT_LE(arrivals[i - 1].at, arrivals[i].at);
}

// A route added with post() must go through the same fault handling as the catalogue's paths. The
// one request is sent twice: the first gets the injected 502, the second reaches the handler and
// has its body echoed.
TEST(StandinServer, AddedRoutesGetFaultsToo) {
  StandinServer server(test_support::test_standin_options());
  server.post("/api/echo", [](const httplib::Request& request, httplib::Response& response) {
    response.set_content(request.body, "application/json");
  });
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

// GoogleTest makes a new object of this class for each test, so each has its own standin_ and a
// fault set in one test cannot reach the next.
class StandinAnswers : public ::testing::Test {
 protected:
  // The answer's status and its body, parsed.
  std::pair<long, Json> tmdb(const std::string& target, bool with_key = true) {
    // The key is joined to whatever query the target has: /3/tv/301/keywords gets ?api_key=, while
    // /3/movie/306?language=fa gets &api_key=.
    const std::string key = std::string(target.find('?') == std::string::npos ? "?" : "&") +
                            "api_key=" + test_support::TEST_TMDB_API_KEY;
    const auto response = fetch(standin_.base_url() + target + (with_key ? key : ""));
    // EXPECT and not ASSERT, since ASSERT needs a function returning void. A body that does not
    // parse is reported here and goes back as an empty Json.
    EXPECT_TRUE(response.answered()) << response.error;
    auto body = common::parse_json(response.body);
    EXPECT_TRUE(body) << response.body;
    return {response.status, body ? *body : Json()};
  }

  test_support::StandinFixture standin_;
};

// Keeps the order of the list, so comparing the result checks the order of the images as well as
// which ones are there. A missing list throws from at().
std::vector<std::string> file_paths(const Json& images, const char* list) {
  std::vector<std::string> out;
  for (const auto& image : images.at(list)) out.push_back(image.at("file_path").get<std::string>());
  return out;
}

// One images file per title holds every language; a request gets the images
// of its language and of include_image_language, as TMDB's do.
TEST_F(StandinAnswers, ImagesAreFilteredByTheirLanguageTags) {
  using Paths = std::vector<std::string>;
  // The cartographers backdrops carry no language tag: they are expected in the rows that ask for
  // null and in the one that names no language, and are missing where only en is asked for.
  const Paths carto = {"/cartographers_backdrop1.jpg", "/cartographers_backdrop2.jpg"};
  const Paths salt_posters = {"/salt_road_poster1.jpg", "/salt_road_poster2.jpg", "/salt_road_poster3.jpg"};
  const Paths salt_backdrops = {"/salt_road_backdrop1.jpg", "/salt_road_backdrop2.jpg",
                                "/salt_road_backdrop3.jpg"};
  struct Case {
    std::string target;
    Paths posters, backdrops;
  };
  // The rows cover the filter's inputs: en-US counts as en, %2C works as the comma it encodes, and
  // include_image_language works without language. With neither parameter nothing is filtered, so
  // title 306 gives its Persian, English and untagged posters together.
  const Case cases[] = {
      {"/3/movie/306/images?language=en", {"/cartographers_poster_en.jpg"}, {}},
      {"/3/movie/306/images?language=en-US", {"/cartographers_poster_en.jpg"}, {}},
      {"/3/movie/306/images?language=fa&include_image_language=fa,null",
       {"/cartographers_poster_fa.jpg", "/cartographers_poster_null.jpg"},
       carto},
      {"/3/movie/306/images?language=en&include_image_language=en%2Cnull",
       {"/cartographers_poster_en.jpg", "/cartographers_poster_null.jpg"},
       carto},
      {"/3/movie/306/images?include_image_language=null", {"/cartographers_poster_null.jpg"}, carto},
      {"/3/movie/306/images",
       {"/cartographers_poster_fa.jpg", "/cartographers_poster_en.jpg", "/cartographers_poster_null.jpg"},
       carto},
      // Only untagged images: a language alone finds none of them.
      {"/3/tv/301/images?language=en", {}, {}},
      {"/3/tv/301/images?language=en&include_image_language=en,null", salt_posters, salt_backdrops},
      // Tagged in the original language only: neither Persian nor English finds those.
      {"/3/movie/303/images?language=en&include_image_language=en,null",
       {"/quiet_harbour_poster_null.jpg"},
       {"/quiet_harbour_backdrop1.jpg", "/quiet_harbour_backdrop2.jpg"}},
      {"/3/movie/308/images?language=fa&include_image_language=fa,null", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    const auto [status, images] = tmdb(c.target);
    ASSERT_EQ(status, 200);
    EXPECT_TRUE(images.at("id").is_number());
    EXPECT_EQ(file_paths(images, "posters"), c.posters);
    EXPECT_EQ(file_paths(images, "backdrops"), c.backdrops);
    EXPECT_TRUE(images.at("logos").is_array());
    // Only the presence of the keys is asked for, so an untagged image may have null as its
    // iso_639_1 but may not leave the key out.
    for (const char* list : {"posters", "backdrops"})
      for (const auto& image : images.at(list))
        for (const char* key : {"iso_639_1", "width", "height", "aspect_ratio", "vote_average", "vote_count"})
          EXPECT_TRUE(image.contains(key)) << list << " lacks " << key;
  }
}

// Find always answers 200 with its five lists; an episode or a person is
// found in its own list, an id TMDB does not know in none.
TEST_F(StandinAnswers, FindListsEveryKindOfResult) {
  const char* lists[] = {"movie_results", "person_results", "tv_results", "tv_episode_results",
                         "tv_season_results"};
  struct Case {
    const char* imdb_id;
    const char* found_in;  // "" for nowhere
  };
  const Case cases[] = {
      {"tt2199999", ""},           {"tt2100004", "tv_episode_results"}, {"tt2100005", "person_results"},
      {"tt2100002", "tv_results"}, {"tt1000001", "movie_results"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.imdb_id);
    const auto [status, found] =
        tmdb(std::string("/3/find/") + c.imdb_id + "?language=fa&external_source=imdb_id");
    ASSERT_EQ(status, 200);
    for (const char* list : lists) {
      ASSERT_TRUE(found.contains(list)) << list;
      // For tt2100004 the episode list must hold one entry and the other four none. With "" no
      // list name matches, so the five must be empty. The string_view makes this a comparison of
      // characters, not of pointers.
      EXPECT_EQ(found.at(list).size(), std::string_view(list) == c.found_in ? 1u : 0u) << list;
    }
  }
  // Held by value: tmdb() returns a temporary, and a reference into it would dangle after this
  // statement.
  const auto episode =
      tmdb("/3/find/tt2100004?external_source=imdb_id").second.at("tv_episode_results").at(0);
  EXPECT_EQ(episode.at("id"), 9301);
  EXPECT_EQ(episode.at("name"), "The Long Night Watch");
  EXPECT_EQ(episode.at("show_id"), 302);
  EXPECT_EQ(episode.at("season_number"), 1);
  EXPECT_EQ(episode.at("episode_number"), 3);
  EXPECT_EQ(episode.at("media_type"), "tv_episode");
  // Ties the two lookups together: show 302, which the episode names as its own, has the IMDb id
  // that the table above finds under tv_results.
  EXPECT_EQ(tmdb("/3/tv/302/external_ids").second.at("imdb_id"), "tt2100002");
  const auto person = tmdb("/3/find/tt2100005?external_source=imdb_id").second.at("person_results").at(0);
  EXPECT_EQ(person.at("id"), 7001);
  EXPECT_EQ(person.at("known_for_department"), "Directing");
}

// Details carry both picture paths, null when TMDB has none; a title without
// a Persian translation keeps a name in another language and no overview.
TEST_F(StandinAnswers, DetailsCarryPicturePathsAndFallBackLikeTmdb) {
  struct Case {
    const char* target;
    const char* name_key;
    std::string name;
    bool overview;
    Json poster_path;
  };
  // Title 303 appears twice: in Persian it falls back to the Japanese name with an empty overview,
  // in English it has both, and the poster is the same Japanese one each time. The nullptr in the
  // first row becomes a JSON null, so poster_path must be there and be null.
  const Case cases[] = {
      {"/3/movie/101?language=fa", "title", "فیلم آزمایشی", true, nullptr},
      {"/3/movie/308?language=fa", "title", "فانوس کاغذی", true, "/paper_lantern_poster.jpg"},
      {"/3/tv/302?language=fa", "name", "Iron Crown", false, "/iron_crown_poster_en1.jpg"},
      {"/3/movie/303?language=fa", "title", "静かな港", false, "/quiet_harbour_poster_ja1.jpg"},
      {"/3/movie/303?language=en", "title", "Quiet Harbour", true, "/quiet_harbour_poster_ja1.jpg"},
      {"/3/movie/306?language=fa", "title", "نقشه\u200cنگاران مجمع\u200cالجزایر خاموش", true,
       "/cartographers_poster_fa.jpg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    const auto [status, details] = tmdb(c.target);
    ASSERT_EQ(status, 200);
    EXPECT_EQ(details.at(c.name_key), c.name);
    // A missing translation has to give an empty string: get<std::string>() throws if the overview
    // is null.
    EXPECT_EQ(details.at("overview").get<std::string>().empty(), !c.overview);
    EXPECT_EQ(details.at("poster_path"), c.poster_path);
    EXPECT_TRUE(details.contains("backdrop_path"));
  }
}

// Details with append_to_response carry each document as its own request
// answers it for the same query, without the title's id; names TMDB does not
// know are left out, and so is a document whose own path has a fault.
TEST_F(StandinAnswers, AppendedDocumentsAreTheirOwnAnswers) {
  // own_query repeats the query of details, because an appended document is expected to be
  // answered for the language and image filter of the details request.
  const struct {
    std::string details;   // with its query
    std::string appended;  // append_to_response
    std::string own_query;
  } cases[] = {
      {"/3/movie/306?language=fa&include_image_language=fa,null", "credits,images",
       "?language=fa&include_image_language=fa,null"},
      {"/3/movie/306?language=en&include_image_language=en,null", "videos,images",
       "?language=en&include_image_language=en,null"},
      {"/3/tv/301?language=en&include_image_language=en,null", "videos,images,credits",
       "?language=en&include_image_language=en,null"},
      {"/3/movie/101?language=fa", "credits,images", "?language=fa"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.details);
    // keywords_x is the unknown name added to each row; the request must still succeed, and the
    // name must not turn up in the answer.
    const auto [status, combined] = tmdb(c.details + "&append_to_response=" + c.appended + ",keywords_x");
    ASSERT_EQ(status, 200);
    const std::string path = c.details.substr(0, c.details.find('?'));
    const auto details = tmdb(c.details).second;
    // Loses each appended document once it has been compared, so what is left at the end must
    // equal the details fetched without appending.
    Json rest = combined;
    std::size_t start = 0;
    // Splits at the commas. In "credits,images", 14 characters long, the first end is 7 and start
    // becomes 8; then find() gives npos, min() cuts it to 14, and start becomes 15, which ends the
    // loop.
    while (start <= c.appended.size()) {
      const auto end = std::min(c.appended.find(',', start), c.appended.size());
      const std::string name = c.appended.substr(start, end - start);
      start = end + 1;
      SCOPED_TRACE(name);
      auto own = tmdb(path + "/" + name + c.own_query).second;
      // The document fetched alone has an id and the appended copy does not, so the id is checked
      // and then removed before the two are compared.
      ASSERT_TRUE(own.contains("id"));
      own.erase("id");
      ASSERT_TRUE(combined.contains(name));
      EXPECT_EQ(combined.at(name), own);
      rest.erase(name);
    }
    EXPECT_FALSE(combined.contains("keywords_x"));
    EXPECT_EQ(rest, details) << "the details themselves as without appending";
  }

  // Set on the credits' own path, the fault must also act when the credits are asked for through
  // the details. It costs that one document and leaves the images in place; the second identical
  // request has the credits again.
  standin_.server().set_fault("/3/movie/306/credits?language=fa", *parse_fault("status=503"));
  const std::string target = "/3/movie/306?language=fa&append_to_response=credits,images";
  const auto failed = tmdb(target).second;
  EXPECT_FALSE(failed.contains("credits"));
  EXPECT_TRUE(failed.contains("images"));
  EXPECT_TRUE(tmdb(target).second.contains("credits")) << "the fault is used up";

  std::string many;
  // Makes 21 names, images at even i and videos at odd, one more than allowed. There are only two
  // different names, so the limit counts repeats.
  for (int i = 0; i < 21; ++i) many += (many.empty() ? "" : ",") + std::string(i % 2 ? "videos" : "images");
  EXPECT_EQ(tmdb("/3/movie/306?language=en&append_to_response=" + many).first, 400) << "at most 20 names";
}

// TMDB's own error bodies: 7 for a refused key, 34 for what it does not have.
TEST_F(StandinAnswers, ErrorsCarryTmdbStatusCodes) {
  // The first row asks for a title that exists, so its 401 can come only from the missing key. The
  // last two show that an unknown title and an unknown document of a known title get the same 404
  // and code 34.
  const struct {
    std::string target;
    bool with_key;
    long status;
    int status_code;
  } cases[] = {
      {"/3/movie/306?language=fa", false, 401, 7},
      {"/3/movie/999999?language=fa", true, 404, 34},
      {"/3/tv/301/keywords", true, 404, 34},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    const auto [status, body] = tmdb(c.target, c.with_key);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(body.at("status_code"), c.status_code);
    EXPECT_EQ(body.at("success"), false);
    if (c.status == 401) {
      EXPECT_EQ(body.at("status_message"), "Invalid API key: You must be granted a valid key.");
    }
  }
}

}  // namespace
}  // namespace vidorel::standin
