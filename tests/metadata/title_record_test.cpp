/*
 * Checks the stored form of a title and the accessors that read it back. TitleRecordParts goes
 * through make_title_record into an ordered JSON document; TitleRecord wraps such a document,
 * whether fresh or read from a cache file, and info_dict turns it into a labelled sheet. Key order
 * and number types are part of the stored form, so they are tested along with the values.
 * Accessors must cope with documents that are older, incomplete or wrongly typed, and fall back to
 * defaults.
 */
#include "metadata/title_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "temp_dir.h"

namespace vidorel::metadata {
namespace {

const std::string FIXTURE = std::string(VIDOREL_TEST_DATA_DIR) + "/title/record_film.json";

// Lists the keys in the document's own order, which makes a changed field order visible to a plain
// comparison.
std::vector<std::string> keys_of(const Json& doc) {
  std::vector<std::string> keys;
  for (auto it = doc.begin(); it != doc.end(); ++it) keys.push_back(it.key());
  return keys;
}

const std::vector<std::string> COMMON_HEAD = {
    "title_en", "title_fa",           "genres",     "poster_urls", "trailer_urls", "release_year",
    "rating",   "overview",           "country",    "language",    "budget",       "revenue",
    "runtime",  "production_company", "vote_count", "director",    "actors"};

// The fields that came after credits_data, last so that older records still read.
const std::vector<std::string> LATER_TAIL = {"tmdb_id", "release_date", "backdrop_url", "studios",
                                             "countries"};

// Puts the fields that vary by kind of title between the two fixed groups. Each tail passed in
// ends with credits_data, so the later fields follow it.
std::vector<std::string> with_head(std::vector<std::string> tail) {
  std::vector<std::string> keys = COMMON_HEAD;
  keys.insert(keys.end(), tail.begin(), tail.end());
  keys.insert(keys.end(), LATER_TAIL.begin(), LATER_TAIL.end());
  return keys;
}

// Unset parts describe a film outside a collection. Optional keys depend on the kind: collection
// keys appear for a film that has a collection, and then collection_name_fa is present even though
// it was not given.
TEST(TitleRecordTest, FieldsComeInStoredOrderForEachKindOfTitle) {
  struct Case {
    const char* name;
    TitleRecordParts parts;
    std::vector<std::string> keys;
  };
  TitleRecordParts film;
  TitleRecordParts collection_film;
  collection_film.collection_id = 119;
  collection_film.collection_name = "The Lord of the Rings Collection";
  TitleRecordParts series;
  series.media_type = "tv";
  series.number_of_seasons = 3;
  series.collection_id = 5;  // series never carry collection fields
  TitleRecordParts series_without_seasons;
  series_without_seasons.media_type = "tv";
  const Case cases[] = {
      {"film", film, with_head({"media_type", "credits_data"})},
      {"film in a collection", collection_film,
       with_head({"media_type", "collection_id", "collection_name", "collection_name_fa", "credits_data"})},
      {"series", series, with_head({"number_of_seasons", "media_type", "credits_data"})},
      {"series without seasons", series_without_seasons,
       with_head({"number_of_seasons", "media_type", "credits_data"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(keys_of(make_title_record(c.parts)), c.keys);
  }
  // The key is present for a series even when the count is unknown; null marks the gap.
  EXPECT_TRUE(make_title_record(series_without_seasons)["number_of_seasons"].is_null());
}

// A record cached before the media-server fields reads them from what it has.
TEST(TitleRecordTest, AnOlderCachedRecordGivesTheLaterFieldsFromItsOwn) {
  const auto text = test_support::read_text(FIXTURE);
  const TitleRecord old_record(*common::parse_json(text));
  // Guards the fixture: with the later fields in it, the checks below would no longer reach the
  // fallbacks.
  ASSERT_FALSE(old_record.has("studios"));
  EXPECT_EQ(old_record.tmdb_id(), 949) << "the credits document's id";
  EXPECT_EQ(old_record.release_date(), "");
  EXPECT_EQ(old_record.backdrop_url(), "");
  // Split out of the joined production_company text, as countries is out of country.
  EXPECT_EQ(old_record.studios(), (std::vector<std::string>{"Warner Bros. Pictures", "Regency Enterprises"}));
  EXPECT_EQ(old_record.countries(), std::vector<std::string>{"ایالات متحده آمریکا"});

  // Documents cut down to what one fallback needs. "Alpha, -, Beta" is split into three parts and
  // loses the dash of the nameless company, leaving two studios; a lone "-" leaves none. The id
  // comes from tmdb_id if there is one, otherwise from credits_data, so 12 wins over 7.
  struct Case {
    const char* name;
    Json doc;
    std::optional<std::int64_t> tmdb_id;
    std::vector<std::string> studios;
  } cases[] = {
      {"no credits, no id", Json::object(), std::nullopt, {}},
      {"a nameless company", {{"production_company", "Alpha, -, Beta"}}, std::nullopt, {"Alpha", "Beta"}},
      {"the default dash", {{"production_company", "-"}, {"credits_data", {{"id", 7}}}}, 7, {}},
      {"the find step's id wins",
       {{"tmdb_id", 12}, {"credits_data", {{"id", 7}}}, {"studios", Json::array()}},
       12,
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TitleRecord record(c.doc);
    EXPECT_EQ(record.tmdb_id(), c.tmdb_id);
    EXPECT_EQ(record.studios(), c.studios);
  }
}

TEST(TitleRecordTest, TheLaterFieldsAreStoredAsGiven) {
  TitleRecordParts parts;
  parts.tmdb_id = 603;
  parts.release_date = "1999-03-30";
  parts.backdrop_url = "https://image.example/t/p/original/b.jpg";
  parts.studios = {"Village Roadshow Pictures", "Groucho II Film Partnership"};
  parts.countries = {"ایالات متحده آمریکا", "استرالیا"};
  const TitleRecord record(make_title_record(parts));
  EXPECT_EQ(record.doc["tmdb_id"], 603);
  EXPECT_EQ(record.tmdb_id(), 603);
  EXPECT_EQ(record.release_date(), parts.release_date);
  EXPECT_EQ(record.backdrop_url(), parts.backdrop_url);
  EXPECT_EQ(record.studios(), parts.studios);
  EXPECT_EQ(record.countries(), parts.countries);
  // An id that was not given is stored as null and its key stays, so the set of fields does not
  // change.
  EXPECT_TRUE(make_title_record({})["tmdb_id"].is_null());
}

// Missing figures and people become a dash, but a missing rating is the number 0. The Persian
// defaults say that the language is unknown and that no summary is available.
TEST(TitleRecordTest, DefaultsOfTheMissingValues) {
  const Json doc = make_title_record({});
  EXPECT_EQ(doc["title_en"], "Unknown");
  EXPECT_EQ(doc["rating"], 0);
  EXPECT_EQ(doc["budget"], "-");
  EXPECT_EQ(doc["runtime"], "-");
  EXPECT_EQ(doc["vote_count"], "-");
  EXPECT_EQ(doc["director"], "-");
  EXPECT_EQ(doc["actors"], "-");
  EXPECT_EQ(doc["language"], "نامشخص");
  EXPECT_EQ(doc["overview"], "خلاصه داستان در دسترس نیست.");
  EXPECT_EQ(doc["credits_data"], Json::object());
}

// number_or_dash passes numbers through, 0 included, and turns everything else tried here into a
// dash: null, and also "142", since text is not converted to a number.
TEST(TitleRecordTest, NumbersStayAsTmdbGaveThem) {
  TitleRecordParts parts;
  parts.rating = 8;
  parts.budget = number_or_dash(0);
  parts.revenue = number_or_dash(nullptr);
  parts.runtime = number_or_dash("142");
  parts.vote_count = number_or_dash(25000);
  const Json doc = make_title_record(parts);
  EXPECT_TRUE(doc["rating"].is_number_integer());
  EXPECT_EQ(doc["budget"], 0);  // TMDB's 0 is kept; readers decide not to show it
  EXPECT_EQ(doc["revenue"], "-");
  EXPECT_EQ(doc["runtime"], "-");
  EXPECT_EQ(doc["vote_count"], 25000);
  // An integer rating must not turn into 8.0, or the stored text would differ from what was given.
  EXPECT_EQ(common::dump_json(doc["rating"], common::COMPACT_LAYOUT), "8");
}

// Parsing and dumping must give the same bytes, so key order, number forms and Persian text all
// have to survive the trip.
TEST(TitleRecordTest, CacheFileRoundTripsByteForByte) {
  const std::string bytes = test_support::read_text(FIXTURE);
  auto parsed = common::parse_json(bytes);
  ASSERT_TRUE(parsed);
  const TitleRecord record(*parsed);
  EXPECT_EQ(common::dump_json(record.doc, common::COMPACT_LAYOUT), bytes);

  EXPECT_EQ(record.title_en(), "Heat");
  EXPECT_EQ(record.title_fa(), "مخمصه");
  EXPECT_EQ(record.genres_joined(), "اکشن, جنایی, علمی\u200cتخیلی");
  EXPECT_DOUBLE_EQ(record.rating(), 7.853);
  EXPECT_EQ(record.budget(), 60000000);
  EXPECT_EQ(record.collection_id(), 1234);
  EXPECT_EQ(record.collection_display_name(), "Heat Collection");
  EXPECT_EQ(record.credits_data()["cast"][0]["name"], "آل پاچینو");
  EXPECT_EQ(record.poster_urls().size(), 2u);
  EXPECT_FALSE(record.is_series());
}

// Runs three kinds of bad input through the same expectations: no fields, fields of the wrong
// type, and a document that is not an object.
TEST(TitleRecordTest, AccessorsFallBackOnMissingOrMistypedFields) {
  const TitleRecord empty;
  // Wrong types are not converted: the rating "7.5" reads as 0.0 and the collection id "12" as
  // none. A title of blanks counts as missing. media_type is valid here, so this record is still a
  // series.
  const TitleRecord mistyped(Json{{"title_en", 5},
                                  {"title_fa", "  "},
                                  {"genres", "اکشن"},
                                  {"rating", "7.5"},
                                  {"budget", true},
                                  {"media_type", "tv"},
                                  {"number_of_seasons", nullptr},
                                  {"collection_id", "12"},
                                  {"credits_data", Json::array()}});
  const TitleRecord not_an_object(Json::array({1, 2}));
  for (const TitleRecord* record : {&empty, &mistyped, &not_an_object}) {
    EXPECT_EQ(record->title_en(), "Unknown");
    EXPECT_EQ(record->title_fa(), "Unknown");
    EXPECT_TRUE(record->genres().empty());
    EXPECT_EQ(record->rating(), 0.0);
    EXPECT_EQ(record->budget(), "-");
    EXPECT_EQ(record->release_year(), "");
    EXPECT_FALSE(record->number_of_seasons());
    EXPECT_FALSE(record->collection_id());
    EXPECT_EQ(record->credits_data(), Json::object());
  }
  EXPECT_EQ(empty.media_type(), "movie");
  EXPECT_TRUE(mistyped.is_series());
  // The fallback is the plain Persian word for a collection.
  EXPECT_EQ(empty.collection_display_name(), "کالکشن");
}

// Rounds to one decimal, 6.456 to 6.5 and 7.853 to 7.9, and gives whole numbers their ".0".
TEST(TitleRecordTest, RatingTextHasOneDecimal) {
  const std::pair<Json, const char*> cases[] = {
      {8, "8.0"}, {6.456, "6.5"}, {7.853, "7.9"}, {0, "0.0"}, {10, "10.0"}};
  for (const auto& [rating, text] : cases) {
    EXPECT_EQ(TitleRecord(Json{{"rating", rating}}).rating_text(), text) << rating;
  }
}

// The sheet takes rating, votes and budget over as numbers, not as formatted text, so 7.853 is not
// rounded here.
TEST(TitleRecordTest, InfoDictHasSixteenLabelsInOrder) {
  auto parsed = common::parse_json(test_support::read_text(FIXTURE));
  ASSERT_TRUE(parsed);
  const Json sheet = info_dict(TitleRecord(*parsed));
  const std::vector<std::string> labels = {
      "عنوان",      "امتیاز IMDb", "تعداد رأی\u200cها", "ژانر",     "زبان",        "کشور", "سال",
      "بودجه",      "درآمد",       "کارگردان",          "بازیگران", "شرکت سازنده", "زمان", "رده سنی",
      "فروش جهانی", "فروش هفتگی"};
  EXPECT_EQ(keys_of(sheet), labels);
  EXPECT_EQ(sheet["عنوان"], "مخمصه");
  EXPECT_EQ(sheet["امتیاز IMDb"], 7.853);
  EXPECT_EQ(sheet["تعداد رأی\u200cها"], 7021);
  EXPECT_EQ(sheet["ژانر"], "اکشن, جنایی, علمی\u200cتخیلی");
  EXPECT_EQ(sheet["بودجه"], 60000000);
  EXPECT_EQ(sheet["زمان"], 170);
  // Age rating, worldwide sales and weekly sales are a dash even for this well-filled record.
  for (const char* label : {"رده سنی", "فروش جهانی", "فروش هفتگی"}) EXPECT_EQ(sheet[label], "-");
}

// The sheet keeps its sixteen labels however little the record holds. An empty genre list becomes
// a dash and a budget of 0 stays 0. A missing rating is a dash here, although the rating()
// accessor would give 0.0.
TEST(TitleRecordTest, InfoDictOfASparseRecord) {
  const Json sheet =
      info_dict(TitleRecord(Json{{"title_fa", "تاریکی"}, {"genres", Json::array()}, {"budget", 0}}));
  EXPECT_EQ(sheet.size(), 16u);
  EXPECT_EQ(sheet["عنوان"], "تاریکی");
  EXPECT_EQ(sheet["ژانر"], "-");
  EXPECT_EQ(sheet["بودجه"], 0);
  EXPECT_EQ(sheet["امتیاز IMDb"], "-");
  EXPECT_EQ(sheet["کارگردان"], "-");
}

}  // namespace
}  // namespace vidorel::metadata
