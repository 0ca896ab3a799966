#include "metadata/title_lookup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "common/atomic_file.h"
#include "common/text.h"
#include "metadata/tmdb_client.h"
#include "standin_fixture.h"
#include "temp_dir.h"

namespace vidorel::metadata {
namespace {

using test_support::ScopedAppData;
using test_support::StandinFixture;

std::vector<std::string> log_lines(const ScopedAppData& app) { return test_support::log_records(app); }

// Matches the whole line, level prefix included, and says nothing about where in the log it
// stands.
bool has_line(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class TitleLookup : public ::testing::Test {
 protected:
  // Runs after both members are constructed, so the cache is set up inside the scoped app data
  // folder.
  void SetUp() override { setup_cache(); }
  ScopedAppData app_;
  StandinFixture standin_;
};

// from must not be empty: an empty pattern matches at the position where the search resumes, and
// the loop would not end.
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  // The search resumes behind the inserted text, so a replacement that contains the pattern is not
  // replaced again.
  for (auto pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
    text.replace(pos, from.size(), to);
  return text;
}

// Follows one film from find to the finished record, then checks the requests and the log. "Alpha
// Pictures, -" shows a company without a name: it keeps its place as a dash in production_company
// but is left out of studios.
TEST_F(TitleLookup, BuildsTheWholeRecordFromThreeRequests) {
  const auto record = get_movie_or_tv_info("tt1000001", common::ProxyChoice::direct());
  ASSERT_TRUE(record);
  const std::string expected_text = R"({
    "title_en": "Test Film", "title_fa": "فیلم آزمایشی",
    "genres": ["اکشن", "علمی‌تخیلی", "Kids"],
    "poster_urls": ["{base}/t/p/w500/fa1.jpg", "{base}/t/p/w500/shared.jpg", "{base}/t/p/w500/en1.jpg"],
    "trailer_urls": ["https://www.youtube.com/watch?v=abc123", "https://www.youtube.com/watch?v=def456"],
    "release_year": "2001", "rating": 7.853, "overview": "خلاصه‌ای فارسی از فیلم.",
    "country": "انگلستان, Hong Kong", "language": "انگلیسی",
    "budget": 1000000, "revenue": 0, "runtime": 121,
    "production_company": "Alpha Pictures, -", "vote_count": 1234,
    "director": "کارگردان اول, کارگردان دوم",
    "actors": "بازیگر یک, بازیگر دو, بازیگر سه, بازیگر چهار, بازیگر پنج",
    "media_type": "movie", "collection_id": 900, "collection_name": "Test Collection",
    "collection_name_fa": "مجموعه آزمایشی"})";
  Json expected = *common::parse_json(replace_all(expected_text, "{base}", standin_.base_url()));
  Json credits = *common::parse_json(
      test_support::read_text(test_support::standin_test_catalogue() / "3/movie/101/credits.fa.json"));
  // These assignments append keys, so their order has to follow the order in which the record
  // stores them.
  expected["credits_data"] = credits;
  // Fields a media server reads, after the ones an older cache entry holds.
  expected["tmdb_id"] = 101;
  expected["release_date"] = "2001-05-04";
  expected["backdrop_url"] = standin_.base_url() + "/t/p/original/b1.jpg";
  expected["studios"] = Json::array({"Alpha Pictures"});
  expected["countries"] = Json::array({"انگلستان", "Hong Kong"});
  // Comparing the dumped text checks the order of the fields as well as their values, because Json
  // keeps the order of insertion.
  EXPECT_EQ(common::dump_json(record->doc, common::COMPACT_LAYOUT),
            common::dump_json(expected, common::COMPACT_LAYOUT));

  // find, then the Persian and the English details with what they append,
  // in parallel; with the query keys in order.
  const auto log = standin_.server().request_log();
  // Fatal on a mismatch, since the lines below index the log and step past its first entry.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0], "GET /3/find/tt1000001?api_key=****&language=fa&external_source=imdb_id");
  std::vector<std::string> parallel(log.begin() + 1, log.end());
  // The two details requests may arrive in either order; sorting puts language=en before
  // language=fa.
  std::sort(parallel.begin(), parallel.end());
  EXPECT_EQ(parallel,
            (std::vector<std::string>{"GET /3/movie/101?api_key=****&language=en&append_to_response="
                                      "videos%2Cimages&include_image_language=en%2Cnull",
                                      "GET /3/movie/101?api_key=****&language=fa&append_to_response="
                                      "credits%2Cimages&include_image_language=fa%2Cnull"}));
  // The whole log is compared, so an extra warning during a clean lookup fails the test too.
  EXPECT_EQ(log_lines(app_), (std::vector<std::string>{"INFO - اطلاعات فیلم tt1000001 در کش ذخیره شد"}));
}

// Records as the lookup gave them when it asked for each document on its
// own: a film, series, collection films, a title without any poster and
// titles without a Persian name, from the catalogue and generated.
TEST(TitleLookupRecords, EqualTheRecordsOfSeparateRequests) {
  ScopedAppData app;
  // The generated titles must come out the same on each run, because their ids and records are
  // compared with stored files. Indices up to 3 are used below, so at least four have to be
  // generated.
  StandinFixture standin({.generated_titles = 10});
  setup_cache();
  const auto& generated = standin.generated_titles();
  const std::vector<std::string> ids = {
      "tt1000001", "tt2100001", "tt2100002",          "tt2100003",          "tt2100006",
      "tt2100007", "tt2100008", generated[0].imdb_id, generated[1].imdb_id, generated[3].imdb_id};
  const auto folder = std::filesystem::path(VIDOREL_TEST_DATA_DIR) / "title" / "lookup_records";
  // Setting the variable is enough, even to an empty value. Such a run rewrites the stored records
  // and then compares each with what it has just written, so a change in behaviour shows in the
  // files' differences and not as a failed test.
  const bool regenerate = std::getenv("VIDOREL_REGENERATE_GOLDENS") != nullptr;
  for (const auto& id : ids) {
    SCOPED_TRACE(id);
    const auto outcome = lookup_title(id, common::ProxyChoice::direct());
    ASSERT_TRUE(outcome.record);
    EXPECT_TRUE(outcome.missing.empty());
    // Nothing is missing from the record, which is the condition for it to be cached.
    EXPECT_TRUE(std::filesystem::exists(get_cache_path("movie_info_" + id)));
    // The port changes from run to run.
    const std::string text = replace_all(common::dump_json(outcome.record->doc, common::INDENTED_LAYOUT),
                                         standin.base_url(), "{base}") +
                             "\n";
    const auto golden = folder / (id + ".json");
    if (regenerate) test_support::write_text(golden, text);
    EXPECT_EQ(text, test_support::read_text(golden));
  }
}

// Takes away one source at a time. With the cache file removed only the memo can answer; with the
// memo cleared and the file put back only the cache can. The request count must stand still both
// times.
TEST_F(TitleLookup, MemoThenCacheSpareTheNetwork) {
  const auto first = get_movie_or_tv_info("tt1000001", common::ProxyChoice::direct());
  ASSERT_TRUE(first);
  const auto requests = standin_.server().requests_total();
  std::filesystem::remove(get_cache_path("movie_info_tt1000001"));
  const auto again = get_movie_or_tv_info("tt1000001", common::ProxyChoice::direct());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->doc, first->doc);
  EXPECT_EQ(standin_.server().requests_total(), requests);
  // An answer from the memo does not write the cache file again.
  EXPECT_FALSE(std::filesystem::exists(get_cache_path("movie_info_tt1000001")));

  // A new process: the memo is empty, the cache answers.
  save_to_cache("movie_info_tt1000001", first->doc);
  clear_title_memo();
  const auto cached = get_movie_or_tv_info("tt1000001", common::ProxyChoice::direct());
  ASSERT_TRUE(cached);
  EXPECT_EQ(common::dump_json(cached->doc, common::COMPACT_LAYOUT),
            common::dump_json(first->doc, common::COMPACT_LAYOUT));
  EXPECT_EQ(standin_.server().requests_total(), requests);
  EXPECT_TRUE(has_line(log_lines(app_), "INFO - اطلاعات فیلم tt1000001 از کش بازیابی شد"));
}

// Each case ends in no record, no cache file and a log line of its own. The fault lists are sized
// to the requests: three 500s use up the three attempts of the find request, while two 404s
// suffice for the two details requests because a 404 is not tried again.
TEST_F(TitleLookup, FailuresGiveNothingWithTheirLine) {
  struct Case {
    const char* name;
    const char* imdb_id;
    const char* fault_path;
    const char* fault;
    const char* line;
  };
  const Case cases[] = {
      {"find fails", "tt1000001", "/3/find/tt1000001", "status=500,500,500",
       "ERROR - دریافت اطلاعات اولیه TMDB برای tt1000001 ناموفق بود"},
      // TMDB answers an id it does not know with every list empty.
      {"unknown id", "tt9999999", "", "", "WARNING - فیلم یا سریالی با کد tt9999999 پیدا نشد"},
      {"episode only", "tt1000006", "", "", "WARNING - فیلم یا سریالی با کد tt1000006 پیدا نشد"},
      {"both details fail", "tt1000001", "/3/movie/101", "status=404,404",
       "ERROR - دریافت جزئیات TMDB برای tt1000001 ناموفق بود"},
      {"poster without file_path", "tt1000007", "", "",
       "ERROR - خطای غیرمنتظره در دریافت اطلاعات فیلم tt1000007: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    standin_.server().clear_faults();
    // An empty path means the catalogue's own answer makes the lookup fail, without a fault.
    if (*c.fault_path) standin_.server().set_fault(c.fault_path, *standin::parse_fault(c.fault));
    // Cases share one log, so the count shows that the last line belongs to this lookup and not to
    // the case before.
    const auto before = log_lines(app_).size();
    EXPECT_FALSE(get_movie_or_tv_info(c.imdb_id, common::ProxyChoice::direct()));
    const auto lines = log_lines(app_);
    ASSERT_GT(lines.size(), before);
    // A prefix match, because the line for the unexpected error goes on with the error's own text.
    EXPECT_EQ(lines.back().rfind(c.line, 0), 0u) << lines.back();
    EXPECT_FALSE(std::filesystem::exists(get_cache_path(std::string("movie_info_") + c.imdb_id)));
  }
  // No failure is memoised.
  standin_.server().clear_faults();
  EXPECT_TRUE(get_movie_or_tv_info("tt1000001", common::ProxyChoice::direct()));
}

// What the user reads names the cause: only a failure to connect blames the
// network or the proxy.
TEST_F(TitleLookup, AFailedLookupSaysWhy) {
  struct Case {
    const char* name;
    const char* imdb_id;
    const char* fault_path;  // "" for none
    const char* fault;
    bool wrong_key;
    LookupCause cause;
    // Fragments of the Persian message: the episode case names its series and links to the series'
    // page, the person case says the id is not a film or series, and the server case gives the
    // status and asks the user to try a little later.
    std::vector<std::string> text_parts;
  };
  // Persian for "check the proxy or relay connection".
  const std::string proxy_advice = "اتصال پراکسی یا رله را بررسی کنید";
  const Case cases[] = {
      {"episode",
       "tt2100004",
       "",
       "",
       false,
       LookupCause::episode,
       {"یک قسمت از سریال «Iron Crown»", "https://www.imdb.com/title/tt2100002/"}},
      {"person", "tt2100005", "", "", false, LookupCause::person, {"یک شخص", "نه به فیلم یا سریال"}},
      {"unknown id", "tt2199999", "", "", false, LookupCause::unknown_id, {"tt2199999 نمی‌شناسد"}},
      {"refused key", "tt1000001", "", "", true, LookupCause::key_refused, {"کلید API", "HTTP 401"}},
      {"details gone",
       "tt1000001",
       "/3/movie/101",
       "status=404,404",
       false,
       LookupCause::unknown_id,
       {"tt1000001 نمی‌شناسد"}},
      {"server down",
       "tt1000001",
       "/3/find/tt1000001",
       "status=503,503,503",
       false,
       LookupCause::server_error,
       {"HTTP 503", "کمی بعد"}},
      {"no connection", "tt1000001", "*", "drop", false, LookupCause::no_connection, {proxy_advice}},
  };
  // Kept to restore after each case, as the install config is shared by the whole process.
  const auto config = common::install_config();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    standin_.server().clear_faults();
    if (*c.fault_path) standin_.server().set_fault(c.fault_path, *standin::parse_fault(c.fault));
    auto changed = config;
    if (c.wrong_key) changed.tmdb_api_key = "ffffffffffffffffffffffffffffffff";
    common::set_install_config(changed);
    const auto outcome = lookup_title(c.imdb_id, common::ProxyChoice::direct());
    // Put back before the expectations, so that a refused key cannot spill over into the next
    // case.
    common::set_install_config(config);
    EXPECT_FALSE(outcome.record);
    EXPECT_EQ(outcome.failure.cause, c.cause);
    // Isolates are invisible Unicode direction marks. Left in, they could split a fragment that
    // mixes Persian and Latin text, and find would miss it.
    const auto text = common::strip_isolates(lookup_failure_text(outcome.failure, c.imdb_id));
    for (const auto& part : c.text_parts) EXPECT_NE(text.find(part), std::string::npos) << text;
    if (c.cause != LookupCause::no_connection) {
      EXPECT_EQ(text.find(proxy_advice), std::string::npos) << text;
    }
  }
}

// Nothing is cleared between the two calls except the fault: if the failure had been remembered,
// the second call would fail as well.
TEST_F(TitleLookup, FailedLookupIsAskedAgainOnceTheNetworkIsBack) {
  standin_.server().set_fault("*", *standin::parse_fault("drop"));
  EXPECT_FALSE(get_movie_or_tv_info("tt1000001", common::ProxyChoice::direct()));
  standin_.server().clear_faults();
  EXPECT_TRUE(get_movie_or_tv_info("tt1000001", common::ProxyChoice::direct()));
}

// For an id that matches both kinds, media_type shows which branch was taken and the title shows
// that the film's details were read.
TEST_F(TitleLookup, FilmWinsOverSeries) {
  const auto record = get_movie_or_tv_info("tt1000005", common::ProxyChoice::direct());
  ASSERT_TRUE(record);
  EXPECT_EQ(record->media_type(), "movie");
  EXPECT_EQ(record->title_en(), "Test Film");
}

// A series goes through the same lookup but has a season count and no collection fields. A genre
// without a Persian name, such as "War & Politics", stays in English beside the translated one.
TEST_F(TitleLookup, SeriesRecord) {
  const auto record = get_movie_or_tv_info("tt1000002", common::ProxyChoice::direct());
  ASSERT_TRUE(record);
  EXPECT_EQ(record->media_type(), "tv");
  EXPECT_EQ(record->title_en(), "Test Series");
  EXPECT_EQ(record->title_fa(), "سریال آزمایشی");
  EXPECT_EQ(record->number_of_seasons(), 3);
  EXPECT_EQ(record->release_year(), "2015");
  EXPECT_EQ(record->genres(),
            (std::vector<std::string>{"علمی‌تخیلی و فانتزی", "War & Politics"}));
  // Figures the series does not have are stored as a dash, not as 0, which would read as a real
  // amount.
  EXPECT_EQ(record->budget(), "-");
  EXPECT_EQ(record->runtime(), "-");
  EXPECT_EQ(record->language(), "کره‌ای");
  EXPECT_EQ(record->country(), "ایالات متحده آمریکا");
  EXPECT_EQ(record->production_company(), "-");
  EXPECT_EQ(record->director(), "-");
  EXPECT_TRUE(record->trailer_urls().empty());  // the videos request failed with 404
  EXPECT_FALSE(record->has("collection_id"));
}

// The film has no Persian title or overview, so both come from the translation service. A missing
// release date leaves the year empty without failing the lookup.
TEST_F(TitleLookup, MissingPersianDataIsTranslated) {
  const auto record = get_movie_or_tv_info("tt1000003", common::ProxyChoice::direct());
  ASSERT_TRUE(record);
  EXPECT_EQ(record->title_en(), "Silent Harbor");
  EXPECT_EQ(record->title_fa(), "بندر خاموش");
  EXPECT_EQ(record->overview(), "شهری آرام رازی را نگه می‌دارد.");
  EXPECT_EQ(record->release_year(), "");
  EXPECT_FALSE(record->has("collection_id"));
  const auto lines = log_lines(app_);
  EXPECT_TRUE(has_line(lines, "INFO - خلاصه داستان انگلیسی به فارسی ترجمه شد: tt1000003"));
  // The title leaves two lines: this one says the English name is being used, the next that a
  // translation took its place. has_line does not check their order.
  EXPECT_TRUE(has_line(
      lines,
      "INFO - نام فارسی برای tt1000003 یافت نشد، از نام انگلیسی استفاده می‌شود: Silent "
      "Harbor"));
  EXPECT_TRUE(has_line(lines, "INFO - عنوان tt1000003 به فارسی ترجمه شد: بندر خاموش"));
}

// The two details documents are not equal in weight: without the Persian one the record is built
// from English data, without the English one there is no record.
TEST_F(TitleLookup, OneDetailsDocumentIsEnough) {
  // The query in the path limits the fault to the Persian request; the English one is still
  // answered.
  standin_.server().set_fault("/3/movie/101?language=fa", *standin::parse_fault("status=404"));
  auto record = get_movie_or_tv_info("tt1000001", common::ProxyChoice::direct());
  ASSERT_TRUE(record);
  EXPECT_EQ(record->title_fa(), "Test Film");  // the stand-in's translation echoes unknown text
  EXPECT_EQ(record->overview(), "An English overview.");
  EXPECT_EQ(record->collection_name_fa(), "");

  // The second half starts with an empty memo and cache, so its result can come from nothing but
  // the requests.
  clear_title_memo();
  std::filesystem::remove(get_cache_path("movie_info_tt1000001"));
  standin_.server().clear_faults();
  // Without the English details a folder would be named "Unknown () ⭐0.0":
  // the lookup fails with the request's reason instead.
  standin_.server().set_fault("/3/movie/101?language=en", *standin::parse_fault("status=503,503,503"));
  const auto outcome = lookup_title("tt1000001", common::ProxyChoice::direct());
  EXPECT_FALSE(outcome.record);
  EXPECT_EQ(outcome.failure.cause, LookupCause::server_error);
  EXPECT_EQ(outcome.failure.http_status, 503);
}

// A record built while a request went unanswered would keep its gaps for a
// day; it serves this run only and the next lookup asks TMDB again. A failed
// Persian request takes with it what each of its documents would have given;
// an answer without one of them lacks only that one.
TEST_F(TitleLookup, RecordWithAFailedRequestIsNeitherCachedNorRemembered) {
  // The names a partial outcome uses for its gaps. They are compared as lists, so the order in a
  // case matters: details, credits, images.
  const std::string details(PART_PERSIAN_DETAILS), credits(PART_CREDITS), images(PART_IMAGES),
      videos(PART_VIDEOS);
  // A request gets three attempts; a document left out of an answer is not asked for again.
  const struct {
    // A path below the film, such as /credits, addresses a document appended to the details answer
    // and not a request of its own. That is why its cause is bad_answer and the log names it in
    // brackets, while a failed request has the cause server_error and stands without brackets.
    const char* path;
    const char* fault;
    std::vector<std::string> missing;
    LookupCause cause;
    const char* failed;  // as the log names it
  } cases[] = {
      {"/3/movie/101?language=fa",
       "status=503,503,503",
       {details, credits, images},
       LookupCause::server_error,
       "TMDB movie fa 101"},
      {"/3/movie/101/credits?language=fa",
       "status=503",
       {credits},
       LookupCause::bad_answer,
       "TMDB movie fa 101 (credits)"},
      {"/3/movie/101/images?language=fa",
       "status=503",
       {images},
       LookupCause::bad_answer,
       "TMDB movie fa 101 (images)"},
      {"/3/movie/101/images?language=en",
       "status=503",
       {images},
       LookupCause::bad_answer,
       "TMDB movie en 101 (images)"},
      {"/3/movie/101/videos?language=en",
       "status=503",
       {videos},
       LookupCause::bad_answer,
       "TMDB movie en 101 (videos)"},
  };
  const auto cache_file = get_cache_path("movie_info_tt1000001");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // The previous round ended with the whole record in memo and cache. Either would answer this
    // lookup without a request, and the fault would go unnoticed.
    clear_title_memo();
    std::filesystem::remove(cache_file);
    standin_.server().clear_faults();
    standin_.server().set_fault(c.path, *standin::parse_fault(c.fault));

    const auto partial = lookup_title("tt1000001", common::ProxyChoice::direct());
    ASSERT_TRUE(partial.record) << "the run still gets what was found";
    std::vector<std::string> missing;
    for (const auto& part : partial.missing) {
      missing.push_back(part.part);
      EXPECT_EQ(part.failure.cause, c.cause) << part.part;
    }
    EXPECT_EQ(missing, c.missing) << "and knows what it lacks";
    EXPECT_FALSE(std::filesystem::exists(cache_file));
    EXPECT_TRUE(
        has_line(log_lines(app_), std::string("WARNING - اطلاعات فیلم tt1000001 ناقص است و در کش ذخیره نشد؛ "
                                              "درخواست‌های ناموفق: ") +
                                      c.failed));
    // Trailers come from the English videos alone, so they are absent exactly when that document
    // is missing.
    EXPECT_EQ(partial.record->trailer_urls().empty(), c.missing == std::vector<std::string>{videos});
    // The director is a dash exactly when the credits are missing: in the case with three missing
    // parts, where they come second in the list, and in the case where they stand alone.
    EXPECT_EQ(partial.record->text_or("director", "") == "-",
              c.missing.size() == 3 || c.missing[0] == credits);

    // The fault is used up: the next lookup reaches TMDB and keeps the whole record.
    const auto before = standin_.server().requests_total();
    const auto whole = get_movie_or_tv_info("tt1000001", common::ProxyChoice::direct());
    ASSERT_TRUE(whole);
    // Three requests are one find and two details. Fewer would mean that something of the partial
    // record had been kept.
    EXPECT_EQ(standin_.server().requests_total(), before + 3) << "the whole lookup again";
    EXPECT_TRUE(std::filesystem::exists(cache_file));
    EXPECT_EQ(whole->title_en(), "Test Film");
    EXPECT_EQ(whole->poster_urls().size(), 3u);
  }
  standin_.server().clear_faults();
}

// Without posters the first three backdrops are used; without any image list the poster list is
// empty and the log says that the default poster will be used.
TEST_F(TitleLookup, BackdropsStandInForMissingPosters) {
  const auto record = get_movie_or_tv_info("tt1000004", common::ProxyChoice::direct());
  ASSERT_TRUE(record);
  const std::string base = standin_.base_url() + "/t/p/w500/";
  EXPECT_EQ(record->poster_urls(),
            (std::vector<std::string>{base + "bd1.jpg", base + "bd2.jpg", base + "bd3.jpg"}));

  // Both image lists fail, the Persian and the English one.
  standin_.server().set_fault("/3/movie/104/images", *standin::parse_fault("status=404,404"));
  // The first record was complete and therefore kept. Unless memo and cache are both emptied, the
  // second lookup would return its backdrops.
  clear_title_memo();
  std::filesystem::remove(get_cache_path("movie_info_tt1000004"));
  const auto bare = get_movie_or_tv_info("tt1000004", common::ProxyChoice::direct());
  ASSERT_TRUE(bare);
  EXPECT_TRUE(bare->poster_urls().empty());
  EXPECT_TRUE(has_line(
      log_lines(app_),
      "WARNING - هیچ پوستری برای tt1000004 یافت نشد، از پوستر پیش‌فرض استفاده "
      "می‌شود"));
}

// TMDB leaves most images untagged; a request for one language misses them.
TEST_F(TitleLookup, PostersComeFromEveryTagAndLastFromTheDetails) {
  const std::string base = standin_.base_url() + "/t/p/w500/";
  struct Case {
    const char* imdb_id;
    // Only the start of the list is compared, so a title may have further posters after these.
    std::vector<std::string> first_posters;
  } cases[] = {
      // Only untagged posters.
      {"tt2100001", {"salt_road_poster1.jpg", "salt_road_poster2.jpg", "salt_road_poster3.jpg"}},
      // Persian-tagged, English-tagged, then untagged.
      {"tt2100006",
       {"cartographers_poster_fa.jpg", "cartographers_poster_en.jpg", "cartographers_poster_null.jpg"}},
      // No image in any list: the details' own poster.
      {"tt2100008", {"paper_lantern_poster.jpg"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.imdb_id);
    const auto record = get_movie_or_tv_info(c.imdb_id, common::ProxyChoice::direct());
    ASSERT_TRUE(record);
    const auto posters = record->poster_urls();
    // Fatal when the list is too short, because the loop below indexes it.
    ASSERT_GE(posters.size(), c.first_posters.size());
    for (std::size_t i = 0; i < c.first_posters.size(); ++i) EXPECT_EQ(posters[i], base + c.first_posters[i]);
    // Both requests ask for untagged images as well as their own language, so one image can come
    // in two answers; its URL must still appear once.
    std::set<std::string> distinct(posters.begin(), posters.end());
    EXPECT_EQ(distinct.size(), posters.size());
  }
}

// An untranslated title comes back from TMDB in English or in its original
// script; either counts as no Persian title.
TEST_F(TitleLookup, ATitleWithoutPersianLettersIsTranslatedOrLeftOut) {
  const auto crown = get_movie_or_tv_info("tt2100002", common::ProxyChoice::direct());
  ASSERT_TRUE(crown);
  EXPECT_EQ(crown->title_fa(), "تاج آهنین");
  EXPECT_TRUE(has_line(log_lines(app_), "INFO - عنوان tt2100002 به فارسی ترجمه شد: تاج آهنین"));
  // The series' creators stand in for a director its crew does not list.
  EXPECT_EQ(crown->text_or("director", ""), "Dana Whitfield, Owen Calloway");

  // No translation comes back: the English title stands, and no line says
  // anything was translated.
  const auto harbour = get_movie_or_tv_info("tt2100003", common::ProxyChoice::direct());
  ASSERT_TRUE(harbour);
  EXPECT_EQ(harbour->title_fa(), "Quiet Harbour");
  for (const auto& line : log_lines(app_)) {
    // The log also holds the line about tt2100002, which rightly says that its title was
    // translated.
    if (line.find("tt2100003") == std::string::npos) continue;
    EXPECT_EQ(line.find("ترجمه شد"), std::string::npos) << line;
  }
}

// A cast of two hundred thousand is cut to what the post and the NFO read
// before the record travels through the run, the cache and the memo.
TEST(TitleLookupHostile, AHugeCastIsCutToWhatIsRead) {
  ScopedAppData app;
  test_support::TempDir catalogue;
  // Writes one document of the catalogue, whose folders mirror the paths of the API. The lambda
  // returns nothing, as ASSERT_TRUE requires.
  const auto write = [&](const std::string& path, const Json& doc) {
    const auto file = catalogue.path() / path;
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(common::write_file_atomically(file, common::dump_json(doc, common::COMPACT_LAYOUT)));
  };
  // The smallest catalogue that yields a film: find leads from the IMDb id to 7, and the details
  // give a title and a date.
  write("3/find/tt7000001.json", Json{{"movie_results", Json::array({Json{{"id", 7}}})}});
  write("3/movie/7.json", Json{{"id", 7}, {"title", "Crowd"}, {"release_date", "2001-01-01"}});
  Json credits = {{"id", 7}, {"cast", Json::array()}, {"crew", Json::array()}};
  for (int i = 0; i < 200000; ++i) {
    credits["cast"].push_back(Json{{"name", "Actor " + std::to_string(i)}, {"profile_path", nullptr}});
    // The one director sits at index 150000, far behind the 200 crew entries that may be kept.
    // Finding the name in the record proves that it was read from the full list.
    credits["crew"].push_back(
        Json{{"name", "Crew " + std::to_string(i)}, {"job", i == 150000 ? "Director" : "Grip"}});
  }
  write("3/movie/7/credits.json", credits);
  StandinFixture standin({.catalogue = catalogue.path()});
  setup_cache();
  const auto record = get_movie_or_tv_info("tt7000001", common::ProxyChoice::direct());
  ASSERT_TRUE(record);
  const Json& kept = record->doc.at("credits_data");
  // The cut leaves 21 of the 200000 cast entries, more than the five names that go into actors.
  EXPECT_EQ(kept.at("cast").size(), 21u);
  EXPECT_LE(kept.at("crew").size(), 200u);
  EXPECT_EQ(record->text_or("director", ""), "Crew 150000") << "the director is read before the cut";
  EXPECT_EQ(record->text_or("actors", ""), "Actor 0, Actor 1, Actor 2, Actor 3, Actor 4");
}

}  // namespace
}  // namespace vidorel::metadata
