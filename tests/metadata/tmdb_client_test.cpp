#include "metadata/tmdb_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <thread>

#include "metadata/title_lookup.h"
#include "standin_fixture.h"
#include "temp_dir.h"

namespace vidorel::metadata {
namespace {

using namespace std::chrono_literals;
using test_support::ScopedAppData;
using test_support::StandinFixture;

std::vector<std::string> log_lines(const ScopedAppData& app) { return test_support::log_records(app); }

// Faults are planted and requests counted under this bare path; tmdb_url adds the base address and
// the key for the call itself.
const std::string FIND_PATH = "/3/find/tt1000001";

// Each row ties one sequence of server answers to everything the caller can observe. In the first
// row, attempt 1 gets 503 and waits 1 s, attempt 2 gets 503 and waits 2 s, and attempt 3 gets 200,
// so there is an answer after two warnings.
TEST(FetchTmdbJson, AttemptsStatusesWaitsAndLogLines) {
  struct Case {
    const char* name;
    // A comma-separated list is used up one status per request; once it runs out the server
    // answers normally. That is why "status=503" with two retries succeeds on the second attempt.
    const char* fault;
    // Counts the attempts after the first, so 2 allows three and the log shows "/3". A negative
    // number acts like 0: -3 still makes one attempt, logged as 1/1.
    int retries;
    bool answer;
    // The back-off grows by a second per retry and stops at 3 s, so four retries give 1, 2, 3, 3.
    std::vector<std::chrono::seconds> waits;
    // Empty means the log is not compared for this row, not that the log must be empty.
    std::vector<std::string> lines;
  };
  const std::string temporary = "WARNING - T: TMDB پاسخ موقت 503 داد (attempt=";
  const std::string transport = "WARNING - T: خطا در ارتباط با TMDB (attempt=";
  const Case cases[] = {
      {"503, 503, 200",
       "status=503,503,200",
       2,
       true,
       {1s, 2s},
       {temporary + "1/3) - تلاش مجدد...", temporary + "2/3) - تلاش مجدد..."}},
      {"three 503",
       "status=503,503,503",
       2,
       false,
       {1s, 2s},
       {temporary + "1/3) - تلاش مجدد...", temporary + "2/3) - تلاش مجدد...",
        "WARNING - T: پاسخ نامعتبر از TMDB دریافت شد (status=503, attempt=3/3)"}},
      {"503 then 200", "status=503", 2, true, {1s}, {temporary + "1/3) - تلاش مجدد..."}},
      {"401 stops at once",
       "status=401",
       2,
       false,
       {},
       {"WARNING - T: پاسخ نامعتبر از TMDB دریافت شد (status=401, attempt=1/3)"}},
      {"404 is not retried",
       "status=404",
       2,
       false,
       {},
       {"WARNING - T: پاسخ نامعتبر از TMDB دریافت شد (status=404, attempt=1/3)"}},
      {"four retries wait at most 3 s", "status=429,500,502,504", 4, true, {1s, 2s, 3s, 3s}, {}},
      {"no retries",
       "status=503",
       0,
       false,
       {},
       {"WARNING - T: پاسخ نامعتبر از TMDB دریافت شد (status=503, attempt=1/1)"}},
      {"negative retries",
       "status=503",
       -3,
       false,
       {},
       {"WARNING - T: پاسخ نامعتبر از TMDB دریافت شد (status=503, attempt=1/1)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedAppData app;
    StandinFixture standin;
    standin.server().set_fault(FIND_PATH, *standin::parse_fault(c.fault));
    const auto answer =
        fetch_tmdb_json(tmdb_url(FIND_PATH), common::ProxyChoice::direct(), 5s, c.retries, "T");
    // 401 and 404 must end the call on the first attempt even though retries are left; 429, 500,
    // 502, 503 and 504 use them.
    EXPECT_EQ(answer.has_value(), c.answer);
    if (answer) {
      EXPECT_EQ(answer->at("movie_results").at(0).at("id"), 101);
    }
    EXPECT_EQ(standin.waits(), c.waits);
    if (!c.lines.empty()) {
      EXPECT_EQ(log_lines(app), c.lines);
    }
    // One request follows each wait, plus the first: no waits means one request, and 1, 2, 3, 3
    // means five.
    EXPECT_EQ(standin.server().requests(FIND_PATH), c.waits.size() + 1);
  }
}

// A body that is not JSON is treated like a broken connection: it is retried with the same
// back-off. The level tells the outcome, as attempts 1 and 2 log warnings while the last one logs
// an error.
TEST(FetchTmdbJson, TransportFailuresAreRetriedThenLoggedAsError) {
  struct Case {
    const char* name;
    const char* fault;
    const char* error_part;
  };
  const Case cases[] = {
      {"non-JSON body", "nonjson", "not JSON"},
      {"dropped connection", "drop", "transfer failed"},
      {"truncated body", "truncate", "transfer failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedAppData app;
    StandinFixture standin;
    standin.server().set_fault(FIND_PATH, *standin::parse_fault(c.fault));
    EXPECT_FALSE(fetch_tmdb_json(tmdb_url(FIND_PATH), common::ProxyChoice::direct(), 5s, 2, "T"));
    EXPECT_EQ(standin.waits(), (std::vector<std::chrono::seconds>{1s, 2s}));
    const auto lines = log_lines(app);
    ASSERT_EQ(lines.size(), 3u);
    // rfind with position 0 tests for a prefix. The error detail after the colon differs by fault,
    // so only the fixed part is compared.
    EXPECT_EQ(lines[0].rfind("WARNING - T: خطا در ارتباط با TMDB (attempt=1/3): ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(" - تلاش مجدد..."), std::string::npos);
    EXPECT_EQ(lines[1].rfind("WARNING - T: خطا در ارتباط با TMDB (attempt=2/3): ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("ERROR - T: دریافت اطلاعات از TMDB ناموفق بود: ", 0), 0u) << lines[2];
    EXPECT_NE(lines[2].find(c.error_part), std::string::npos) << lines[2];
  }
}

TEST(FetchTmdbJson, DelayBeyondTheTimeOutFailsTheAttempt) {
  ScopedAppData app;
  StandinFixture standin;
  standin.server().set_fault(FIND_PATH, *standin::parse_fault("delay=3000"));
  // The planted delay outlasts the 1 s limit, and with no retries the single attempt leaves
  // exactly one log line.
  EXPECT_FALSE(fetch_tmdb_json(tmdb_url(FIND_PATH), common::ProxyChoice::direct(), 1s, 0, "T"));
  const auto lines = log_lines(app);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("timed out"), std::string::npos) << lines[0];
}

// A server that answers a trickle never lets the per-wait limit fire; the
// attempt still ends by its time-out.
TEST(FetchTmdbJson, ATrickleEndsAtTheTimeOut) {
  ScopedAppData app;
  StandinFixture standin;
  standin.server().set_fault(FIND_PATH, *standin::parse_fault("trickle=200"));
  // fetch_tmdb is called here instead of fetch_tmdb_json because it also reports the cause; a
  // time-out must be classed as no_connection.
  const auto answer = fetch_tmdb(tmdb_url(FIND_PATH), common::ProxyChoice::direct(), 1s, 0, "T");
  EXPECT_FALSE(answer.json);
  EXPECT_EQ(answer.failure.cause, LookupCause::no_connection);
  const auto lines = log_lines(app);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("timed out"), std::string::npos) << lines[0];
}

TEST(FetchTmdbJson, ApiKeyNeverReachesTheLog) {
  ScopedAppData app;
  StandinFixture standin;
  const std::string url = tmdb_url(FIND_PATH);
  // Without the key in the address, the search for it in the log below would succeed without
  // proving anything.
  ASSERT_NE(url.find(test_support::TEST_TMDB_API_KEY), std::string::npos);
  standin.server().set_fault(FIND_PATH, *standin::parse_fault("status=401"));
  // A caller that puts the address into the context, and a transport error.
  EXPECT_FALSE(fetch_tmdb_json(url, common::ProxyChoice::direct(), 5s, 2, "TMDB " + url));
  standin.server().set_fault(FIND_PATH, *standin::parse_fault("drop"));
  EXPECT_FALSE(fetch_tmdb_json(url, common::ProxyChoice::direct(), 5s, 1, "TMDB " + url));
  const std::string log = test_support::read_text(app / "orvanta.log");
  EXPECT_EQ(log.find(test_support::TEST_TMDB_API_KEY), std::string::npos) << log;
  // The mask shows that the address did reach the log with its key replaced, so the check above
  // did not pass merely because nothing was logged.
  EXPECT_NE(log.find("api_key=****"), std::string::npos);
}

// An HTTP date (IMF-fixdate) some whole seconds from now.
std::string http_date_in(std::chrono::seconds from_now) {
  // Fixed English names, as HTTP dates require; strftime would take them from the current locale.
  static const char* const DAYS[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t when = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() + from_now);
  std::tm utc{};
  // The header is stated in GMT, so the time is split as UTC and not as local time.
  gmtime_r(&when, &utc);
  char text[40];
  // tm_wday and tm_mon count from 0 and index the tables directly, while tm_year counts from 1900.
  // The result has 29 characters, which fits the buffer with its NUL.
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", DAYS[utc.tm_wday], utc.tm_mday,
                MONTHS[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
  return text;
}

// The server's Retry-After on 429 and 503 lengthens the wait before the
// next attempt, capped; it never shortens the back-off, and other statuses
// keep theirs.
TEST(FetchTmdbJson, RetryAfterLengthensTheWaitOn429And503) {
  struct Case {
    std::string name;
    std::string fault;
    int retries;
    // Left empty for the date row, whose wait depends on the clock and is checked as a range.
    std::vector<std::chrono::seconds> waits;
    std::string asked;  // in the first warning, "" when the back-off held
  };
  // The longer of the back-off and the server's wish wins, with the wish cut to 30 s. So 120
  // becomes 30, while a wish of 1 s against a back-off of 1, 2, 3 changes nothing. A past date or
  // unreadable text counts as no wish.
  const Case cases[] = {
      {"429, 2 s", "status=429;retry_after=2", 2, {2s}, "retry-after=2s"},
      {"503, 2 s", "status=503;retry_after=2", 2, {2s}, "retry-after=2s"},
      {"above the cap", "status=429;retry_after=120", 2, {30s}, "retry-after=30s"},
      {"shorter keeps the back-off", "status=503,503,503;retry_after=1", 3, {1s, 2s, 3s}, ""},
      {"a date", "status=429;retry_after=" + http_date_in(20s), 2, {}, "retry-after="},
      {"a date gone by", "status=429;retry_after=" + http_date_in(-60s), 2, {1s}, ""},
      {"unreadable", "status=429;retry_after=soon", 2, {1s}, ""},
      {"500 is not asked to wait", "status=500;retry_after=9", 2, {1s}, ""},
      {"502 neither", "status=502,502;retry_after=9", 2, {1s, 2s}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedAppData app;
    StandinFixture standin;
    standin.server().set_fault(FIND_PATH, *standin::parse_fault(c.fault));
    // Every row ends in success because its planted statuses run out before its retries do.
    EXPECT_TRUE(fetch_tmdb_json(tmdb_url(FIND_PATH), common::ProxyChoice::direct(), 5s, c.retries, "T"));
    const auto waits = standin.waits();
    if (c.name == "a date") {
      // The date has whole seconds and time passes: 20 s or a little less.
      ASSERT_EQ(waits.size(), 1u);
      // Allows up to two seconds to be lost between building the date and reading it in the
      // client.
      EXPECT_GE(waits[0], 18s);
      EXPECT_LE(waits[0], 20s);
    } else {
      EXPECT_EQ(waits, c.waits);
    }
    const auto lines = log_lines(app);
    ASSERT_FALSE(lines.empty());
    // Compares two booleans, so a row also fails when the log mentions retry-after although the
    // back-off held.
    EXPECT_EQ(lines[0].find("retry-after") != std::string::npos, !c.asked.empty()) << lines[0];
    EXPECT_NE(lines[0].find(c.asked), std::string::npos) << lines[0];
  }
}

// Parallel lookups, four at a time, each with its own parallel requests:
// the stand-in never sees more than 40 TMDB requests within one second.
// Takes a few seconds of real time by design.
TEST(TmdbRateLimit, ParallelLookupsNeverPassFortyRequestsInAnySecond) {
  // At three requests per title this makes at least 144 requests. With 40 allowed in a second, the
  // 121st cannot come until three seconds after the first, so the limit has to act several times.
  constexpr std::size_t TITLES = 48;
  ScopedAppData app;
  StandinFixture standin({.catalogue = {}, .generated_titles = TITLES});
  // A remembered title would be answered without requests and the count below would fall short.
  // The memo is cleared again at the end so these titles do not carry over into other tests.
  clear_title_memo();
  const auto& titles = standin.generated_titles();
  // next hands each index to one worker only. Both counters are atomic because the four threads
  // change them without a lock.
  std::atomic<std::size_t> next{0}, found{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w)
    workers.emplace_back([&] {
      // Each worker stops on its first index past the end, so next finishes above the number of
      // titles; the bounds check comes before the element is read.
      for (std::size_t i = next++; i < titles.size(); i = next++)
        if (get_movie_or_tv_info(titles[i].imdb_id, common::ProxyChoice::direct())) ++found;
    });
  // The workers refer to locals of this test, so they must have ended before found is read and
  // before the locals go out of scope.
  for (auto& worker : workers) worker.join();
  EXPECT_EQ(found.load(), TITLES);

  std::vector<std::chrono::steady_clock::time_point> times;
  for (const auto& arrival : standin.server().arrivals())
    if (arrival.path.rfind("/3/", 0) == 0) times.push_back(arrival.at);
  // Arrivals come from parallel connections, and the sliding window below needs them in ascending
  // order.
  std::sort(times.begin(), times.end());
  ASSERT_GE(times.size(), 3 * TITLES) << "find and the two details requests of every title";
  std::size_t most = 0;
  // Counts the requests within one second from each start a; b is the first request a full second
  // or more later and never moves back. For arrivals at 0, 0.5, 0.9 and 1.0 s, b stops at index 3
  // when a is 0, which gives 3. Since b always passes a, the subtraction cannot wrap.
  for (std::size_t a = 0, b = 0; a < times.size(); ++a) {
    while (b < times.size() && times[b] - times[a] < 1s) ++b;
    most = std::max(most, b - a);
  }
  EXPECT_LE(most, 40u) << times.size() << " requests";
  clear_title_memo();
}

TEST(TmdbUrl, KeyFirstThenQueryInOrder) {
  // Must exist before tmdb_url is called, as the address starts with this server's base.
  StandinFixture standin;
  EXPECT_EQ(tmdb_url("/3/find/tt1", {{"language", "fa"}, {"external_source", "imdb_id"}}),
            standin.base_url() + "/3/find/tt1?api_key=" + test_support::TEST_TMDB_API_KEY +
                "&language=fa&external_source=imdb_id");
}

// Gives each cache test its own data folder. app_ is constructed with the fixture object, before
// SetUp runs, so setup_cache already works inside that folder.
class ResponseCache : public ::testing::Test {
 protected:
  void SetUp() override { setup_cache(); }
  // Writes an entry in the layout save_to_cache uses, but with a timestamp of the test's choosing,
  // so that age can be tested without waiting.
  void write_entry(std::string_view key, std::chrono::system_clock::time_point when, const Json& data) {
    Json entry = Json::object();
    entry["timestamp"] = format_cache_timestamp(when);
    entry["data"] = data;
    test_support::write_text(get_cache_path(key), common::dump_json(entry, common::COMPACT_LAYOUT));
  }
  ScopedAppData app_;
};

// Pins the stored form byte by byte as well as the values: a change of file name or layout would
// cut off entries that are already on disk.
TEST_F(ResponseCache, FileNameLayoutAndRoundTrip) {
  Json record = Json::object();
  record["title_en"] = "Test Film";
  record["title_fa"] = "فیلم آزمایشی";
  record["rating"] = 7.853;
  record["budget"] = 1000000;
  record["genres"] = Json::array({"اکشن"});
  save_to_cache("movie_info_tt0111161", record);

  const auto file = get_cache_path("movie_info_tt0111161");
  EXPECT_EQ(file, app_ / "cache" / (md5_hex("movie_info_tt0111161") + ".json"));
  // An MD5 digest has 128 bits, which makes 32 hexadecimal digits.
  EXPECT_EQ(md5_hex("movie_info_tt0111161").size(), 32u);
  EXPECT_EQ(md5_hex(""), "d41d8cd98f00b204e9800998ecf8427e");
  const std::string text = test_support::read_text(file);
  EXPECT_EQ(text.rfind("{\"timestamp\": \"", 0), 0u) << text;
  EXPECT_NE(text.find("\",\"data\": {\"title_en\": \"Test Film\",\"title_fa\": \"فیلم آزمایشی\""),
            std::string::npos)
      << text;
  EXPECT_NE(text.back(), '\n');

  const auto back = get_from_cache("movie_info_tt0111161");
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, record);
  // Comparing the printed text as well covers key order and number form: 7.853 must come back with
  // the same digits.
  EXPECT_EQ(common::dump_json(*back, common::COMPACT_LAYOUT),
            common::dump_json(record, common::COMPACT_LAYOUT));
}

// Age is taken from the timestamp inside the entry, since both files have only just been written.
// The ages lie an hour to either side of the limit, so a slow run does not matter.
TEST_F(ResponseCache, ExpiresAfterTwentyFourHours) {
  const auto now = std::chrono::system_clock::now();
  write_entry("fresh", now - 23h, Json{{"a", 1}});
  write_entry("stale", now - 25h, Json{{"a", 2}});
  EXPECT_EQ(get_from_cache("fresh"), (Json{{"a", 1}}));
  EXPECT_FALSE(get_from_cache("stale"));
  // Reading an expired entry also deletes its file.
  EXPECT_FALSE(std::filesystem::exists(get_cache_path("stale")));
  EXPECT_TRUE(std::filesystem::exists(get_cache_path("fresh")));
  EXPECT_FALSE(get_from_cache("absent"));
}

TEST_F(ResponseCache, DamagedEntriesGiveNothingAndAnErrorLine) {
  // Four kinds of damage: broken syntax, no timestamp, a timestamp that does not parse, and a top
  // level that is not an object.
  const char* damaged[] = {"{not json", "{\"data\": {}}", "{\"timestamp\": \"yesterday\",\"data\": {}}",
                           "[]"};
  for (const char* text : damaged) {
    SCOPED_TRACE(text);
    test_support::write_text(get_cache_path("k"), text);
    EXPECT_FALSE(get_from_cache("k"));
    // Unlike an expired entry, a damaged one stays on disk until a later save replaces it, as the
    // end of this test shows.
    EXPECT_TRUE(std::filesystem::exists(get_cache_path("k")));
  }
  const auto lines = log_lines(app_);
  ASSERT_EQ(lines.size(), 4u);
  for (const auto& line : lines) EXPECT_EQ(line.rfind("ERROR - خطا در خواندن کش: ", 0), 0u) << line;
  save_to_cache("k", Json{{"ok", true}});
  EXPECT_EQ(get_from_cache("k"), (Json{{"ok", true}}));
}

TEST_F(ResponseCache, SaveWithoutTheFolderLogsAnError) {
  // save_to_cache does not create the folder again; the failure ends in one log line and does not
  // reach the caller as an exception.
  std::filesystem::remove_all(cache_dir());
  save_to_cache("k", Json::object());
  const auto lines = log_lines(app_);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("ERROR - خطا در ذخیره کش: ", 0), 0u) << lines[0];
}

// The sweep goes by the file's own time, not by the timestamp inside, so a file of any name or
// content is removed once it is old. It stays in the top folder: neither the old subfolder nor the
// old file within it is touched.
TEST_F(ResponseCache, ClearOldCacheSweepsByModificationTime) {
  const auto old_time = std::filesystem::file_time_type::clock::now() - 25h;
  const auto dir = cache_dir();
  test_support::write_text(dir / "old-name.txt", "x");
  test_support::write_text(dir / (md5_hex("old") + ".json"), "{}");
  test_support::write_text(dir / "new.json", "{}");
  std::filesystem::create_directory(dir / "sub");
  test_support::write_text(dir / "sub" / "inner.json", "{}");
  for (const char* name : {"old-name.txt", "sub/inner.json"})
    std::filesystem::last_write_time(dir / name, old_time);
  std::filesystem::last_write_time(dir / (md5_hex("old") + ".json"), old_time);
  // Set last, because creating inner.json renews the folder's own modification time.
  std::filesystem::last_write_time(dir / "sub", old_time);

  clear_old_cache();
  EXPECT_FALSE(std::filesystem::exists(dir / "old-name.txt"));
  EXPECT_FALSE(std::filesystem::exists(dir / (md5_hex("old") + ".json")));
  EXPECT_TRUE(std::filesystem::exists(dir / "new.json"));
  EXPECT_TRUE(std::filesystem::exists(dir / "sub" / "inner.json"));
  const auto lines = log_lines(app_);
  ASSERT_EQ(lines.size(), 2u);
  for (const auto& line : lines) EXPECT_EQ(line.rfind("INFO - فایل کش قدیمی حذف شد: ", 0), 0u) << line;
}

TEST(CacheTimestamp, LayoutAndParse) {
  const auto whole = std::chrono::system_clock::from_time_t(1700000000);
  const auto text = format_cache_timestamp(whole);
  // Nineteen characters are date, T and time without a fraction; the date takes ten, which puts
  // the T at index 10.
  ASSERT_EQ(text.size(), 19u) << text;
  EXPECT_EQ(text[10], 'T');
  EXPECT_EQ(parse_cache_timestamp(text), whole);
  const auto fraction = whole + std::chrono::microseconds(4200);
  // A fraction is written with six digits, so 4200 microseconds become .004200; for whole seconds
  // it is left out.
  EXPECT_EQ(format_cache_timestamp(fraction), text + ".004200");
  EXPECT_EQ(parse_cache_timestamp(text + ".004200"), fraction);
  // The digits are a decimal fraction and not a count of microseconds: .5 is half a second.
  EXPECT_EQ(parse_cache_timestamp(text + ".5"), whole + std::chrono::milliseconds(500));
  // The parser takes just the form with T and no zone; a blank in its place or a trailing Z is
  // refused.
  EXPECT_FALSE(parse_cache_timestamp("2024-01-01 10:00:00"));
  EXPECT_FALSE(parse_cache_timestamp(text + "Z"));
}

}  // namespace
}  // namespace vidorel::metadata
