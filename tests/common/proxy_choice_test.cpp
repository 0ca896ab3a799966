// Each network entry point goes the way its caller names: given the user's
// proxy it goes through a real SOCKS5 proxy (microsocks, whose onward
// connections come from 127.0.0.2), given direct it connects from 127.0.0.1.
// The stand-in answers only the address the case expects and drops the rest,
// so a call that took the other way fails.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/install_config.h"
#include "imaging/image_fetch.h"
#include "imaging/poster_store.h"
#include "metadata/collections.h"
#include "metadata/title_lookup.h"
#include "metadata/tmdb_client.h"
#include "metadata/translate.h"
#include "proxy_fixtures.h"
#include "settings/proxy_settings.h"
#include "settings/settings_store.h"
#include "standin_fixture.h"
#include "temp_dir.h"

namespace vidorel::common {
namespace {

const char* USER = "vidorel";
// Contains a colon, the character that commonly separates user and password, so the settings and
// the proxy login must carry it unchanged.
const char* PASSWORD = "way:Pass7";
const char* PROXY_SOURCE = "127.0.0.2";
const char* DIRECT_SOURCE = "127.0.0.1";

// Worked out at each call, so it follows the configuration in force while a test runs, not that of
// program start.
std::string image_url() { return install_config().tmdb_image_base + "/t/p/w500/fa1.jpg"; }

struct EntryPoint {
  const char* name;
  // True when the call got its answer.
  std::function<bool(const ProxyChoice&)> call;
};

// Each entry reduces its own kind of result to whether an answer came. The array lives as long as
// the program, so the test cases can keep pointers into it.
const EntryPoint ENTRY_POINTS[] = {
    {"get_movie_or_tv_info",
     [](const ProxyChoice& proxy) { return metadata::get_movie_or_tv_info("tt1000001", proxy).has_value(); }},
    {"get_collection_movies",
     [](const ProxyChoice& proxy) { return !metadata::get_collection_movies(900, proxy).empty(); }},
    {"translate_text",
     [](const ProxyChoice& proxy) {
       // Compares with the full translation, so getting the original text back does not count as
       // an answer.
       return metadata::translate_text("Silent Harbor", proxy) == "بندر خاموش";
     }},
    {"download_poster",
     [](const ProxyChoice& proxy) {
       // A new folder for each call, so a poster saved by an earlier call can't pass for a
       // download.
       test_support::TempDir folder;
       return imaging::download_poster(image_url(), folder.path(), "Film_1.jpg", proxy);
     }},
    {"fetch_url",
     [](const ProxyChoice& proxy) {
       return imaging::fetch_url(image_url(), std::chrono::seconds(5), proxy).status == 200;
     }},
};

enum class Way { user, direct };

struct WayCase {
  const EntryPoint* entry;
  Way way;
};

// GoogleTest finds this by argument lookup and shows the entry's name in its messages instead of
// the raw bytes of the struct.
void PrintTo(const WayCase& c, std::ostream* out) { *out << c.entry->name; }

class ProxyChoiceTest : public ::testing::TestWithParam<WayCase> {
 protected:
  void SetUp() override {
    // Started first because the settings saved below are made from the running proxy. When it
    // can't be had, the pointer is empty and skip_ holds the reason.
    proxy_ = test_support::ProxyProcess::microsocks(USER, PASSWORD, skip_, PROXY_SOURCE);
    // Skipping returns from SetUp and leaves out the test body, but TearDown still runs, so it
    // must cope with a setup that stopped here.
    if (!proxy_) GTEST_SKIP() << skip_;
    // The user's proxy is set in the settings in every case: direct must
    // leave it alone.
    settings::save_user_settings(proxy_->user_settings("socks5", USER, PASSWORD));
    metadata::setup_cache();
    metadata::clear_title_memo();
    // Replaces the wait between poster retries by nothing; half of the calls are meant to fail and
    // would otherwise slow the test.
    imaging::set_poster_retry_sleeper_for_testing([](std::chrono::milliseconds) {});
  }
  // Undoes what outlives the fixture: the retry sleeper, the remembered titles and the copy of the
  // settings belong to the process, not to this object.
  void TearDown() override {
    imaging::set_poster_retry_sleeper_for_testing({});
    metadata::clear_title_memo();
    settings::forget_settings_copy_for_testing();
  }

  test_support::ScopedAppData app_;
  test_support::StandinFixture standin_;
  std::unique_ptr<test_support::ProxyProcess> proxy_;
  std::string skip_;
};

TEST_P(ProxyChoiceTest, TheCallTakesTheNamedWayAndOnlyThat) {
  const auto& c = GetParam();
  const bool through_user = c.way == Way::user;
  const std::string expected_peer = through_user ? PROXY_SOURCE : DIRECT_SOURCE;
  const std::string other_peer = through_user ? DIRECT_SOURCE : PROXY_SOURCE;
  const ProxyChoice proxy = through_user ? settings::user_proxy() : ProxyChoice::direct();
  // Confirms the choice itself before any traffic: the user's proxy carries a configuration,
  // direct has none.
  ASSERT_EQ(proxy.config().has_value(), through_user);

  // The failing call comes first, while no successful answer has been stored that could hide a
  // request going the wrong way.
  standin_.server().set_fault("*", *standin::parse_fault("peer=" + other_peer));
  EXPECT_FALSE(c.entry->call(proxy)) << "answered from " << other_peer;

  // Forgets what the failed call may have left, so the second call has to ask again.
  metadata::clear_title_memo();
  standin_.server().set_fault("*", *standin::parse_fault("peer=" + expected_peer));
  EXPECT_TRUE(c.entry->call(proxy)) << "no answer from " << expected_peer << "\n"
                                    << test_support::read_text(app_ / "orvanta.log");
}

std::vector<WayCase> all_cases() {
  // Five entry points with two ways each give ten cases. The loop takes entries by reference,
  // since the address of a copy would dangle.
  std::vector<WayCase> cases;
  for (const auto& entry : ENTRY_POINTS)
    for (Way way : {Way::user, Way::direct}) cases.push_back({&entry, way});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(EntryPoints, ProxyChoiceTest, ::testing::ValuesIn(all_cases()),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores and must be
                           // unique, so the way is added to the entry's name.
                           return std::string(info.param.entry->name) +
                                  (info.param.way == Way::user ? "_users_proxy" : "_direct");
                         });

}  // namespace
}  // namespace vidorel::common
