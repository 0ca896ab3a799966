#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "metadata/collections.h"
#include "metadata/title_lookup.h"
#include "metadata/tmdb_client.h"
#include "metadata/translate.h"
#include "standin_fixture.h"
#include "temp_dir.h"

namespace vidorel::metadata {
namespace {

namespace fs = std::filesystem;

// Texts a reader sees as empty, though not made of ASCII blanks alone.
const char* const BLANK_TITLES[] = {"\u00a0", "\u2003", " \u00a0\t\u2003 ", "\u3000"};

// The test catalogue with the Persian title of film 101 (tt1000001, part of
// collection 900) replaced by title.
fs::path catalogue_with_persian_title(const test_support::TempDir& dir, const std::string& title) {
  const fs::path copy = dir.path() / "standin";
  fs::copy(test_support::standin_test_catalogue(), copy, fs::copy_options::recursive);
  const fs::path details = copy / "3" / "movie" / "101.fa.json";
  std::ifstream in(details);
  std::stringstream text;
  text << in.rdbuf();
  in.close();
  Json doc = *common::parse_json(text.str());
  doc["title"] = title;
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before a server can read the copy.
  std::ofstream(details, std::ios::trunc) << doc.dump();
  return copy;
}

TEST(BlankTitles, TranslationNeverAsksForUnicodeWhiteSpace) {
  test_support::StandinFixture standin;
  for (const char* text : BLANK_TITLES)
    EXPECT_EQ(translate_text(text, common::ProxyChoice::direct()), "") << text;
  EXPECT_EQ(standin.server().requests_total(), 0u);
}

TEST(BlankTitles, LookupAndCollectionFallBackToTheEnglishTitle) {
  for (const char* blank : BLANK_TITLES) {
    // These objects live for one title only, so each blank starts with new app data. The folder is
    // declared before the server and therefore outlives it.
    test_support::ScopedAppData app;
    test_support::TempDir dir;
    test_support::StandinFixtureOptions options;
    options.catalogue = catalogue_with_persian_title(dir, blank);
    test_support::StandinFixture standin(options);
    setup_cache();

    const auto record = get_movie_or_tv_info("tt1000001", common::ProxyChoice::direct());
    ASSERT_TRUE(record) << blank;
    EXPECT_EQ(record->title_fa(), "Test Film") << blank;

    const auto movies = get_collection_movies(900, common::ProxyChoice::direct());
    const auto film =
        std::find_if(movies.begin(), movies.end(), [](const auto& m) { return m.tmdb_id == 101; });
    ASSERT_NE(film, movies.end()) << blank;
    EXPECT_EQ(film->title_fa, "Test Film") << blank;
  }
}

}  // namespace
}  // namespace vidorel::metadata
