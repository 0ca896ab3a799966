// Image fetches along a batch run's route, with a real SOCKS5 proxy on loopback.
//
// "Only the proxy leads out" is built from real parts: microsocks makes its
// onward connections from 127.0.0.2, and the stand-in answers only requests
// from that address and drops every other connection unanswered.
#include "imaging/image_fetch.h"

#include <gtest/gtest.h>

#include "common/resources.h"
#include "imaging/poster_store.h"
#include "imaging_fixtures.h"
#include "proxy_fixtures.h"
#include "settings/settings_store.h"
#include "temp_dir.h"

namespace vidorel::imaging {
namespace {

const char* USER = "vidorel";
const char* PASSWORD = "s3cr:t@pass";
const char* PROXY_SOURCE = "127.0.0.2";

size_t count(const std::string& text, std::string_view part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

class ImageRouteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string skip;
    proxy_ = test_support::ProxyProcess::microsocks(USER, PASSWORD, skip, PROXY_SOURCE);
    if (!proxy_) GTEST_SKIP() << skip;
    server_.put("p.jpg", test_support::jpeg_bytes(test_support::synthetic_poster(300, 450, 1)));
  }

  void use_proxy(bool on) {
    if (!on) {
      settings::save_user_settings(Json{{"enable_proxy", false}});
      return;
    }
    settings::save_user_settings(proxy_->user_settings("socks5", USER, PASSWORD));
  }
  void only_proxy_leads_out() {
    server_.server().set_fault("*", *standin::parse_fault(std::string("peer=") + PROXY_SOURCE));
  }
  std::string log() const { return test_support::read_text(app_ / "orvanta.log"); }

  test_support::ScopedAppData app_;
  test_support::ImageServer server_;
  std::unique_ptr<test_support::ProxyProcess> proxy_;
};

TEST_F(ImageRouteTest, FallsBackToTheProxyOnlyWhenNoAnswerCame) {
  struct Case {
    const char* name;
    bool proxy_set;
    bool only_proxy;
    const char* file;
    long status;  // 0: no answer
    bool switched;
  } cases[] = {
      {"direct works", true, false, "p.jpg", 200, false},
      {"an answer of 404 stays direct", true, false, "missing.jpg", 404, false},
      {"only the proxy leads out", true, true, "p.jpg", 200, true},
      {"only the proxy leads out, answer 404", true, true, "missing.jpg", 404, true},
      {"no proxy to fall back on", false, true, "p.jpg", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_.server().clear_faults();
    use_proxy(c.proxy_set);
    if (c.only_proxy) only_proxy_leads_out();
    const auto notes_before = count(log(), PROXY_FALLBACK_NOTE);
    ImageRoute route;
    const auto response = fetch_image(server_.url(c.file), std::chrono::seconds(5), route);
    EXPECT_EQ(response.status, c.status) << response.error;
    EXPECT_EQ(response.answered(), c.status != 0);
    EXPECT_EQ(route.through_proxy(), c.switched);
    EXPECT_EQ(count(log(), PROXY_FALLBACK_NOTE) - notes_before, c.only_proxy && c.proxy_set ? 1u : 0u);
    if (c.status == 200) {
      EXPECT_GT(response.body.size(), 1024u);
    }
  }
}

TEST_F(ImageRouteTest, OnceSwitchedTheRunGoesThroughTheProxyAtOnceAndANewRunStartsDirect) {
  use_proxy(true);
  only_proxy_leads_out();
  const std::string url = server_.url("p.jpg");
  ImageRoute run;
  ASSERT_TRUE(fetch_image(url, std::chrono::seconds(5), run).answered());
  EXPECT_EQ(server_.server().requests("/files/p.jpg"), 2u);  // the dropped direct attempt and the proxy's
  ASSERT_TRUE(run.through_proxy());
  for (int i = 0; i < 2; ++i) ASSERT_EQ(fetch_image(url, std::chrono::seconds(5), run).status, 200);
  EXPECT_EQ(server_.server().requests("/files/p.jpg"), 4u);
  EXPECT_EQ(count(log(), PROXY_FALLBACK_NOTE), 1u);

  ImageRoute next_run;
  ASSERT_EQ(fetch_image(url, std::chrono::seconds(5), next_run).status, 200);
  EXPECT_EQ(server_.server().requests("/files/p.jpg"), 6u);
  EXPECT_EQ(count(log(), PROXY_FALLBACK_NOTE), 2u);
}

// The poster download takes the route too: its first attempt succeeds through
// the proxy, with no pause for a second attempt.
TEST_F(ImageRouteTest, PosterDownloadFollowsTheRoute) {
  common::set_resource_dir_for_testing(VIDOREL_SOURCE_DIR "/resources");
  std::vector<std::chrono::milliseconds> waits;
  set_poster_retry_sleeper_for_testing([&](std::chrono::milliseconds wait) { waits.push_back(wait); });
  use_proxy(true);
  only_proxy_leads_out();
  test_support::TempDir folder;
  PosterExtras extras;
  extras.image_route = std::make_shared<ImageRoute>();
  EXPECT_TRUE(download_poster(server_.url("p.jpg"), folder.path(), "Film_1.jpg",
                              common::ProxyChoice::direct(), extras));
  EXPECT_TRUE(std::filesystem::is_regular_file(folder / "Film_1.jpg"));
  EXPECT_TRUE(extras.image_route->through_proxy());
  EXPECT_TRUE(waits.empty());
  // Without a route the poster goes only the way it is given: here, direct, and fails.
  EXPECT_FALSE(
      download_poster(server_.url("p.jpg"), folder.path(), "Film_2.jpg", common::ProxyChoice::direct()));
  set_poster_retry_sleeper_for_testing({});
}

// A server that sends a trickle cannot hold an image fetch past its limit.
TEST(ImageFetch, TimeOutBoundsTheWholeTransfer) {
  test_support::ScopedAppData app;
  test_support::ImageServer server;
  // 2 bytes every 200 ms: no wait for data comes near the limit, the whole takes 4 s.
  server.put("slow.jpg", std::string(40, 'x'));
  server.server().set_fault("/files/slow.jpg", *standin::parse_fault("trickle=200"));
  const auto response =
      fetch_url(server.url("slow.jpg"), std::chrono::seconds(2), common::ProxyChoice::direct());
  EXPECT_EQ(response.error_kind, common::HttpErrorKind::timeout) << response.error;
}

}  // namespace
}  // namespace vidorel::imaging
