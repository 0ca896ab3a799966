// Every publisher call goes through the user's proxy from the settings.
#include <gtest/gtest.h>

#include "proxy_fixtures.h"
#include "publisher_standin.h"
#include "services/advertisement.h"
#include "services/messages.h"
#include "services/update_check.h"
#include "services/usage_log.h"
#include "settings/settings_store.h"
#include "temp_dir.h"

namespace vidorel::services {
namespace {

const char* USER = "vidorel";
const char* PASSWORD = "proxyPass7";

class PublisherProxyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    proxy = test_support::ProxyProcess::tinyproxy(USER, PASSWORD, skip);
    // Skipping here leaves out the test body, but TearDown still runs and so must not touch the
    // null proxy.
    if (!proxy) GTEST_SKIP() << skip;
    clear_inbox();
    std::lock_guard lock(standin.state().mutex);
    standin.state().messages = {{{"id", 1}, {"message", "through the proxy"}}};
    standin.state().ad_html = "<p>proxied ad</p>";
    standin.state().site_files["version.txt"] = "7.2.0";
  }
  void TearDown() override {
    clear_inbox();
    // The saved settings name this test's proxy, so a copy kept in the process must not reach
    // later tests.
    settings::forget_settings_copy_for_testing();
  }
  void use_proxy(const std::string& password) {
    settings::save_user_settings(proxy->user_settings("http", USER, password));
  }
  // Each call, and whether it got its answer from the stand-in.
  std::vector<std::pair<const char*, bool>> run_calls() {
    standin.configure(false, false);
    // Recorded while no service is configured, so the event is still waiting when
    // send_logs_to_server is called.
    save_usage_log("app_start");
    standin.configure(true, true);
    send_logs_to_server();
    const bool usage_sent = count_waiting_usage_events() == 0;
    const bool message_added = !check_messages().empty();
    // Comparing with the served text matters because a failed fetch would still return the
    // built-in advertisement.
    const bool ad_fetched = load_advertisement_html() == "<p>proxied ad</p>";
    const bool update_found = check_updates_in_background();
    return {{"usage", usage_sent}, {"messages", message_added}, {"ad", ad_fetched}, {"update", update_found}};
  }

  test_support::ScopedAppData app_data;
  test_support::PublisherStandin standin;
  std::unique_ptr<test_support::ProxyProcess> proxy;
  std::string skip;
};

TEST_F(PublisherProxyTest, RefusingProxyStopsEveryCall) {
  use_proxy("wrong");
  for (const auto& [call, answered] : run_calls()) EXPECT_FALSE(answered) << call;
  // No call may fall back to a direct connection when the proxy refuses it.
  EXPECT_EQ(standin.server().requests_total(), 0u);
}

TEST_F(PublisherProxyTest, WorkingProxyCarriesEveryCall) {
  use_proxy(PASSWORD);
  // A direct call would pass here too; the refusing test is what shows that the proxy is really
  // used.
  for (const auto& [call, answered] : run_calls()) EXPECT_TRUE(answered) << call;
}

}  // namespace
}  // namespace vidorel::services
