#include "metadata/collections.h"

#include <gtest/gtest.h>

#include "standin_fixture.h"
#include "temp_dir.h"

namespace vidorel::metadata {
namespace {

TEST(Collections, ListsPartsInTmdbOrderWithEveryFallback) {
  test_support::ScopedAppData app;
  test_support::StandinFixture standin;
  const auto movies = get_collection_movies(900, common::ProxyChoice::direct());
  ASSERT_EQ(movies.size(), 3u);
  Json listed = Json::array();
  for (const auto& movie : movies) listed.push_back(movie.to_json());
  // The rows show the fallbacks: film 105 repeats its English title as the Persian one and has an
  // empty year, while film 106 has a null IMDb id and a rating of 0. Film 105 comes before 101, so
  // sorting by id would fail.
  const Json expected = *common::parse_json(R"([
    {"imdb_id": "tt1000105", "tmdb_id": 105, "title_en": "Second Step", "title_fa": "Second Step", "release_year": "", "rating": 6.5},
    {"imdb_id": "tt1000001", "tmdb_id": 101, "title_en": "Test Film", "title_fa": "فیلم آزمایشی", "release_year": "2001", "rating": 7.853},
    {"imdb_id": null, "tmdb_id": 106, "title_en": "Third", "title_fa": "سومی", "release_year": "2010", "rating": 0}])");
  EXPECT_EQ(listed, expected);
  // 2 + 2n requests, plus external ids for the two films without an IMDb id.
  EXPECT_EQ(standin.server().requests_total(), 2u + 2u * 3u + 2u);
  EXPECT_EQ(standin.server().requests("/3/movie/101/external_ids"), 0u);
  EXPECT_EQ(standin.server().requests("/3/movie/105/external_ids"), 1u);
}

TEST(Collections, UnreadableCollectionGivesEmptyList) {
  test_support::ScopedAppData app;
  test_support::StandinFixture standin;
  // 901 has no Persian document.
  EXPECT_TRUE(get_collection_movies(901, common::ProxyChoice::direct()).empty());
  EXPECT_NE(test_support::read_text(app / "orvanta.log").find(" - ERROR - خطا در دریافت اطلاعات کالکشن 901"),
            std::string::npos);
}

TEST(Collections, FilmWhoseDetailsFailIsLeftOut) {
  test_support::ScopedAppData app;
  test_support::StandinFixture standin;
  // The fault covers only the English details of film 101, so one failed document is enough to
  // drop the film.
  standin.server().set_fault("/3/movie/101?language=en", *standin::parse_fault("status=404"));
  const auto movies = get_collection_movies(900, common::ProxyChoice::direct());
  // An assertion, because the lines below index the list and must not run when it is shorter.
  ASSERT_EQ(movies.size(), 2u);
  EXPECT_EQ(movies[0].tmdb_id, 105);
  EXPECT_EQ(movies[1].tmdb_id, 106);
}

TEST(Collections, BadFilmIsLoggedAndSkipped) {
  test_support::ScopedAppData app;
  test_support::StandinFixture standin;
  // Collection 902: film 108 has a number for a title.
  const auto movies = get_collection_movies(902, common::ProxyChoice::direct());
  ASSERT_EQ(movies.size(), 1u);
  EXPECT_EQ(movies[0].tmdb_id, 101);
  EXPECT_NE(test_support::read_text(app / "orvanta.log")
                .find(" - ERROR - خطا در دریافت اطلاعات فیلم 108 از کالکشن: "),
            std::string::npos);
}

}  // namespace
}  // namespace vidorel::metadata
