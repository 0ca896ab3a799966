#include "generated_catalogue.h"

#include <gtest/gtest.h>

#include <QImage>
#include <set>
#include <vector>

#include "common/http_client.h"
#include "common/json_io.h"
#include "metadata/collections.h"
#include "metadata/title_lookup.h"
#include "standin_fixture.h"
#include "temp_dir.h"

namespace vidorel::standin {
namespace {

// The tests below rely on this being enough for films, series and collection films all to appear.
constexpr std::size_t COUNT = 30;

// Goes direct, so that a configured proxy cannot come between the test and the server.
common::HttpResponse fetch(const std::string& url) {
  common::HttpRequest request(common::ProxyChoice::direct());
  request.url = url;
  return common::http_request(request);
}

// Qt works out the format from the bytes, so this accepts JPEG posters and PNG portraits alike.
bool decodes(const std::string& bytes) {
  QImage image;
  return image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size())) &&
         !image.isNull();
}

TEST(GeneratedCatalogue, SameCountSameTitlesAndIdsNeverShared) {
  // `a` and `b` have the same count and must agree; `other` has one title more and must have a
  // different id at every shared position.
  const GeneratedCatalogue a(COUNT), b(COUNT), other(COUNT + 1);
  ASSERT_EQ(a.titles().size(), COUNT);
  std::set<std::string> ids, names_en, names_fa;
  std::size_t films = 0, series = 0, collection_films = 0;
  for (std::size_t i = 0; i < COUNT; ++i) {
    const auto& title = a.titles()[i];
    EXPECT_EQ(title.imdb_id, b.titles()[i].imdb_id);
    EXPECT_EQ(title.title_fa, b.titles()[i].title_fa);
    EXPECT_NE(title.imdb_id, other.titles()[i].imdb_id) << "ids depend on the count";
    // Asserted first, because the digit check below starts after these two letters.
    ASSERT_TRUE(title.imdb_id.starts_with("tt"));
    // "tt" and at least seven digits, the shape of an IMDb id.
    EXPECT_GE(title.imdb_id.size(), 9u);
    EXPECT_EQ(title.imdb_id.find_first_not_of("0123456789", 2), std::string::npos) << title.imdb_id;
    ids.insert(title.imdb_id);
    names_en.insert(title.title_en);
    names_fa.insert(title.title_fa);
    switch (title.kind) {
      case GeneratedKind::film:
        ++films;
        break;
      case GeneratedKind::series:
        ++series;
        EXPECT_GE(title.seasons, 1);
        EXPECT_LE(title.seasons, 3);
        break;
      case GeneratedKind::collection_film:
        ++collection_films;
        // The parts are positions in titles(), not ids; a collection has two or three of them.
        EXPECT_GE(title.collection_parts.size(), 2u);
        EXPECT_LE(title.collection_parts.size(), 3u);
        break;
    }
  }
  // A set drops duplicates, so a full size means that no id or name is used twice.
  EXPECT_EQ(ids.size(), COUNT);
  EXPECT_EQ(names_en.size(), COUNT);
  EXPECT_EQ(names_fa.size(), COUNT);
  // Without these, the range checks in the switch could pass by never having run.
  EXPECT_GT(films, 0u);
  EXPECT_GT(series, 0u);
  EXPECT_GT(collection_films, 0u);
  // A count that cuts a collection short still gives that many titles.
  for (std::size_t count : {1u, 4u, 5u, 9u, 101u})
    EXPECT_EQ(GeneratedCatalogue(count).titles().size(), count);
}

// A catalogue of one kind keeps the mix's names and ids, every title of that kind.
TEST(GeneratedCatalogue, OneKindKeepsTheNamesAndIds) {
  // The mixed catalogue serves as the reference for names and ids at each position.
  const GeneratedCatalogue mix(COUNT);
  for (const auto kind : {GeneratedKind::film, GeneratedKind::series}) {
    const GeneratedCatalogue only(COUNT, kind);
    ASSERT_EQ(only.titles().size(), COUNT);
    for (std::size_t i = 0; i < COUNT; ++i) {
      const auto& title = only.titles()[i];
      EXPECT_EQ(title.kind, kind) << i;
      EXPECT_EQ(title.imdb_id, mix.titles()[i].imdb_id);
      // 0 stands for "in no collection". Titles that are collection films in the mix must lose
      // that tie here.
      EXPECT_EQ(title.collection_id, 0);
      if (kind == GeneratedKind::series) {
        EXPECT_GE(title.seasons, 1);
        EXPECT_LE(title.seasons, 3);
      }
      // Series are asked for under "/3/tv/<id>" and films under "/3/movie/<id>", as in TMDB's API.
      // An empty answer would mean that the catalogue does not know the title.
      const auto details =
          only.tmdb_answer("/3/" + std::string(kind == GeneratedKind::series ? "tv" : "movie") + "/" +
                               std::to_string(title.tmdb_id),
                           "en");
      ASSERT_TRUE(details) << title.imdb_id;
      EXPECT_FALSE(details->contains("belongs_to_collection"));
    }
  }
}

// Posters weigh what TMDB's w500 posters do, so that a batch's imaging and
// memory figures are those of real titles; pictures made up front are the
// ones made on request, byte for byte.
TEST(GeneratedCatalogue, PicturesHaveRealSizesAndMadeUpFrontAreTheSame) {
  // Kept small, since each title has several pictures to draw and decode.
  constexpr std::size_t FEW = 4;
  // The same count gives the same ids, so a picture name taken from one catalogue is valid in the
  // other.
  const GeneratedCatalogue on_request(FEW), up_front(FEW);
  // Only this catalogue draws its pictures ahead; the other one draws each when image() asks for
  // it.
  up_front.make_images(3);
  for (const auto& title : on_request.titles()) {
    // With the variants below this gives names such as "/gen_tt..._fa.jpg".
    const std::string stem = "/gen_" + title.imdb_id;
    for (const std::string variant : {"_en.jpg", "_fa.jpg", "_cast1.png", "_cast4.png"}) {
      const auto made = on_request.image(stem + variant);
      ASSERT_TRUE(made) << stem + variant;
      const auto ready = up_front.image(stem + variant);
      ASSERT_TRUE(ready);
      EXPECT_EQ(made->bytes, ready->bytes) << stem + variant;
      QImage image;
      ASSERT_TRUE(image.loadFromData(reinterpret_cast<const uchar*>(made->bytes.data()),
                                     static_cast<int>(made->bytes.size())));
      // Posters are JPEG, 500 by 750, and must weigh between 20,000 and 150,000 bytes; cast
      // portraits are PNG, 185 by 278, with no limit on their weight.
      if (variant.ends_with(".jpg")) {
        EXPECT_EQ(made->content_type, "image/jpeg");
        EXPECT_EQ(image.size(), QSize(500, 750));
        EXPECT_GE(made->bytes.size(), 20'000u) << "a real poster's weight, not a flat placeholder's";
        EXPECT_LE(made->bytes.size(), 150'000u);
      } else {
        EXPECT_EQ(image.size(), QSize(185, 278));
      }
    }
  }
}

// Runs a server that has only generated titles, as its catalogue path is left empty. Members are
// built in the order they are declared and destroyed in reverse, so the app folder exists before
// the server starts and until it has gone.
class GeneratedStandinTest : public ::testing::Test {
 protected:
  GeneratedStandinTest() : standin_({.catalogue = {}, .generated_titles = COUNT}) {}

  // Throws when the kind is absent, which GoogleTest reports as a failure of the test; returning
  // some other title would let it go on with wrong data.
  const GeneratedTitle& first_of(GeneratedKind kind) const {
    for (const auto& title : standin_.generated_titles())
      if (title.kind == kind) return title;
    throw std::logic_error("no title of that kind");
  }

  test_support::ScopedAppData app_;
  test_support::StandinFixture standin_;
};

TEST_F(GeneratedStandinTest, EveryTitleLooksUpFullyAndItsPicturesDecode) {
  const auto& titles = standin_.generated_titles();
  ASSERT_EQ(titles.size(), COUNT);
  std::set<std::string> looked_up;
  for (const auto& title : titles) {
    SCOPED_TRACE(title.imdb_id);
    // The whole path is used: the IMDb id is looked up over HTTP and the answers are built into a
    // record, which is then held against the generated title.
    const auto record = metadata::get_movie_or_tv_info(title.imdb_id, common::ProxyChoice::direct());
    ASSERT_TRUE(record);
    looked_up.insert(record->title_en());
    EXPECT_EQ(record->title_en(), title.title_en);
    EXPECT_EQ(record->title_fa(), title.title_fa);
    EXPECT_EQ(record->media_type(), title.kind == GeneratedKind::series ? "tv" : "movie");
    EXPECT_FALSE(record->director().empty());
    EXPECT_FALSE(record->actors().empty());
    EXPECT_FALSE(record->genres().empty());
    // Four characters, so a full date or an empty year would fail.
    EXPECT_EQ(record->release_year().size(), 4u);
    EXPECT_EQ(record->trailer_urls().size(), 1u);
    EXPECT_NE(record->overview().find(title.title_fa), std::string::npos) << "the Persian overview";
    if (title.kind == GeneratedKind::series) {
      EXPECT_EQ(record->number_of_seasons(), title.seasons);
    }
    const bool in_collection = title.kind == GeneratedKind::collection_film;
    // Both sides are optionals: a plain film or series must have no collection id at all, not 0.
    EXPECT_EQ(record->collection_id(),
              in_collection ? std::optional<std::int64_t>(title.collection_id) : std::nullopt);

    const auto posters = record->poster_urls();
    ASSERT_EQ(posters.size(), 2u) << "the Persian poster, then the English one";
    std::set<std::string> poster_bytes;
    for (const auto& url : posters) {
      const auto response = fetch(url);
      ASSERT_EQ(response.status, 200) << url;
      EXPECT_TRUE(decodes(response.body)) << url;
      poster_bytes.insert(response.body);
    }
    // The bytes are gathered in a set, so two equal posters would leave a size of 1.
    EXPECT_EQ(poster_bytes.size(), 2u) << "each poster its own picture";
    for (const auto& member : record->credits_data().at("cast")) {
      // `profile_path` brings its own leading slash, so none is added after "w185".
      const auto response =
          fetch(standin_.base_url() + "/t/p/w185" + member.at("profile_path").get<std::string>());
      ASSERT_EQ(response.status, 200);
      EXPECT_TRUE(decodes(response.body));
    }
  }
  // As many different names as titles: no lookup was answered with another title's record.
  EXPECT_EQ(looked_up.size(), COUNT);

  // Pictures are made once and come back byte for byte.
  const auto again = fetch(metadata::tmdb_poster_url("/gen_" + titles[0].imdb_id + "_en.jpg"));
  const auto once_more = fetch(metadata::tmdb_poster_url("/gen_" + titles[0].imdb_id + "_en.jpg"));
  EXPECT_EQ(again.body, once_more.body);
  // Two ways to miss: an id that belongs to no title, and a real title with a cast number it does
  // not have.
  EXPECT_EQ(fetch(standin_.base_url() + "/t/p/w500/gen_tt0000000_en.jpg").status, 404);
  EXPECT_EQ(fetch(standin_.base_url() + "/t/p/w500/gen_" + titles[0].imdb_id + "_cast9.png").status, 404);
}

// Follows the chain a caller would: film, its record, the collection id, then the list of films.
// The list must come in the order of `collection_parts`.
TEST_F(GeneratedStandinTest, ACollectionListsItsFilmsWithTheirIds) {
  const auto& film = first_of(GeneratedKind::collection_film);
  const auto record = metadata::get_movie_or_tv_info(film.imdb_id, common::ProxyChoice::direct());
  ASSERT_TRUE(record);
  ASSERT_TRUE(record->collection_id());
  EXPECT_NE(record->collection_name_fa().find("مجموعهٔ"), std::string::npos);
  const auto movies =
      metadata::get_collection_movies(*record->collection_id(), common::ProxyChoice::direct());
  ASSERT_EQ(movies.size(), film.collection_parts.size());
  for (std::size_t i = 0; i < movies.size(); ++i) {
    // Each part is a position in the full list, which leads back to the title that was generated
    // for it.
    const auto& part = standin_.generated_titles()[film.collection_parts[i]];
    ASSERT_TRUE(movies[i].imdb_id);
    EXPECT_EQ(*movies[i].imdb_id, part.imdb_id);
    EXPECT_EQ(movies[i].title_fa, part.title_fa);
    // The ids in a collection are not just labels: each can be looked up in turn.
    ASSERT_TRUE(metadata::get_movie_or_tv_info(part.imdb_id, common::ProxyChoice::direct()));
  }
}

TEST_F(GeneratedStandinTest, TheLinksListNamesEveryTitle) {
  const auto response = fetch(standin_.base_url() + "/generated/links.txt");
  ASSERT_EQ(response.status, 200);
  std::string expected;
  // One address per line in catalogue order, and the last line ends with a newline too.
  for (const auto& title : standin_.generated_titles())
    expected += "https://www.imdb.com/title/" + title.imdb_id + "/\n";
  EXPECT_EQ(response.body, expected);
  const auto unknown =
      fetch(standin_.base_url() + "/3/find/tt9999999?api_key=" + test_support::TEST_TMDB_API_KEY);
  EXPECT_EQ(unknown.status, 200) << "TMDB finds nothing rather than failing";
  // An unknown id gives a normal answer with an empty list, which a lookup can tell apart from a
  // failed request.
  EXPECT_EQ(common::parse_json(unknown.body)->at("movie_results").size(), 0u);
}

// Generated images carry their tags and are filtered like the catalogue's.
TEST_F(GeneratedStandinTest, ImagesAnswerTheRequestsLanguagesOnly) {
  const auto& film = first_of(GeneratedKind::film);
  const std::string images = standin_.base_url() + "/3/movie/" + std::to_string(film.tmdb_id) +
                             "/images?api_key=" + test_support::TEST_TMDB_API_KEY;
  // `language` alone filters by that tag. "fa,null" asks for Persian and untagged posters, and
  // "null" alone finds none, as the generated posters all have a tag. With no filter both come
  // back, Persian first.
  const struct {
    std::string query;
    std::vector<std::string> tags;
  } cases[] = {
      {"&language=en", {"en"}},
      {"&language=fa&include_image_language=fa,null", {"fa"}},
      {"&include_image_language=null", {}},
      {"", {"fa", "en"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    const auto answer = common::parse_json(fetch(images + c.query).body);
    ASSERT_TRUE(answer);
    std::vector<std::string> tags;
    for (const auto& poster : answer->at("posters")) {
      tags.push_back(poster.at("iso_639_1").get<std::string>());
      // The tag is also part of the file name, so a poster with the wrong tag would show here.
      EXPECT_EQ(poster.at("file_path"), "/gen_" + film.imdb_id + "_" + tags.back() + ".jpg");
    }
    // Comparing vectors checks the order as well as the tags.
    EXPECT_EQ(tags, c.tags);
  }
}

TEST(GeneratedStandin, GeneratedTitlesStandBesideACatalogue) {
  test_support::ScopedAppData app;
  test_support::StandinFixture standin(
      {.catalogue = std::filesystem::path(VIDOREL_SOURCE_DIR) / "resources" / "demo", .generated_titles = 3});
  // An id from the demo folder and, below, the generated ids are answered by the same server.
  ASSERT_TRUE(metadata::get_movie_or_tv_info("tt9000001", common::ProxyChoice::direct()))
      << "from the catalogue's files";
  for (const auto& title : standin.generated_titles())
    EXPECT_TRUE(metadata::get_movie_or_tv_info(title.imdb_id, common::ProxyChoice::direct()));
  // Without generated titles the links route has nothing to list.
  StandinServer plain(test_support::test_standin_options());
  // A bare server is used here and has to be started by hand before its address is fetched.
  ASSERT_TRUE(plain.start());
  EXPECT_EQ(fetch(plain.base_url() + "/generated/links.txt").status, 404);
}

}  // namespace
}  // namespace vidorel::standin
