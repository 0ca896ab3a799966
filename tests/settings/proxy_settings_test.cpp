#include "settings/proxy_settings.h"

#include <gtest/gtest.h>

#include "settings/settings_store.h"
#include "temp_dir.h"

namespace vidorel::settings {
namespace {

using test_support::ScopedAppData;

TEST(ProxySettings, MappingFromTheSettings) {
  struct Case {
    const char* name;
    Json settings;
    Json expected;  // null: no proxy
  } cases[] = {
      {"no settings", Json::object(), nullptr},
      {"disabled", {{"enable_proxy", false}, {"proxy_host", "10.0.0.2"}, {"proxy_port", "1080"}}, nullptr},
      {"empty host", {{"enable_proxy", true}, {"proxy_host", ""}, {"proxy_port", "1080"}}, nullptr},
      {"empty port", {{"enable_proxy", true}, {"proxy_host", "10.0.0.2"}, {"proxy_port", ""}}, nullptr},
      {"type absent",
       {{"enable_proxy", true}, {"proxy_host", "10.0.0.2"}, {"proxy_port", "1080"}},
       {{"http", "socks5://10.0.0.2:1080"}, {"https", "socks5://10.0.0.2:1080"}}},
      {"user without password",
       {{"enable_proxy", true},
        {"proxy_type", "http"},
        {"proxy_host", "192.168.1.10"},
        {"proxy_port", "3128"},
        {"proxy_username", "ali"},
        {"proxy_password", ""}},
       {{"http", "http://192.168.1.10:3128"}, {"https", "http://192.168.1.10:3128"}}},
      {"user and password",
       {{"enable_proxy", true},
        {"proxy_type", "http"},
        {"proxy_host", "192.168.1.10"},
        {"proxy_port", "3128"},
        {"proxy_username", "ali"},
        {"proxy_password", "secret"}},
       {{"http", "http://ali:secret@192.168.1.10:3128"}, {"https", "http://ali:secret@192.168.1.10:3128"}}},
      {"port as a number",
       {{"enable_proxy", 1}, {"proxy_type", "https"}, {"proxy_host", "p.example"}, {"proxy_port", 8443}},
       {{"http", "https://p.example:8443"}, {"https", "https://p.example:8443"}}},
      {"enable as text",
       {{"enable_proxy", "yes"}, {"proxy_type", "socks4"}, {"proxy_host", "h"}, {"proxy_port", "9"}},
       {{"http", "socks4://h:9"}, {"https", "socks4://h:9"}}},
  };
  for (const auto& c : cases) {
    ScopedAppData app;
    save_user_settings(c.settings);
    EXPECT_EQ(get_proxy_config(false), c.expected) << c.name;
    EXPECT_EQ(user_proxy().config().has_value(), !c.expected.is_null()) << c.name;
  }
}

TEST(ProxySettings, StructuredProxyKeepsAwkwardPasswordsWhole) {
  ScopedAppData app;
  save_user_settings({{"enable_proxy", true},
                      {"proxy_type", "socks5"},
                      {"proxy_host", "127.0.0.1"},
                      {"proxy_port", "1080"},
                      {"proxy_username", "u"},
                      {"proxy_password", "a:b@c/d"}});
  forget_settings_copy_for_testing();
  const auto proxy = user_proxy().config();
  ASSERT_TRUE(proxy);
  EXPECT_EQ(proxy->password, "a:b@c/d");
  EXPECT_EQ(proxy->type, "socks5");
  EXPECT_EQ(proxy->port, "1080");
}

TEST(ProxySettings, SocksWithoutSupportFallsBackToNoProxyWithAWarning) {
  ScopedAppData app;
  set_socks_support_for_testing(false);
  bool shown = false;
  set_warning_presenter([&](const std::string&, const std::string&) { return shown = true; });
  save_user_settings({{"enable_proxy", true}, {"proxy_host", "10.0.0.2"}, {"proxy_port", "1080"}});
  EXPECT_TRUE(get_proxy_config(false).is_null());
  EXPECT_FALSE(shown) << "callers that pass false get the log line only";
  EXPECT_TRUE(get_proxy_config(true).is_null());
  EXPECT_TRUE(shown);
  set_warning_presenter({});
  set_socks_support_for_testing(std::nullopt);
  EXPECT_NE(test_support::read_text(app / "orvanta.log").find("WARNING - "), std::string::npos);
  EXPECT_TRUE(check_socks_support());
}

TEST(ProxyEntry, AnEnabledProxyNeedsAHostAndAPortThatCanWork) {
  const struct {
    bool enabled;
    const char* host;
    const char* port;
    ProxyEntryProblem problem;
  } cases[] = {
      {true, "127.0.0.1", "8080", ProxyEntryProblem::none},
      {true, "proxy.example", "1", ProxyEntryProblem::none},
      {true, "proxy.example", "65535", ProxyEntryProblem::none},
      {true, "::1", "08080", ProxyEntryProblem::none},
      {true, "proxy.example", "65536", ProxyEntryProblem::bad_port},
      {true, "proxy.example", "70000", ProxyEntryProblem::bad_port},
      {true, "proxy.example", "99999999999999999999", ProxyEntryProblem::bad_port},
      {true, "proxy.example", "0", ProxyEntryProblem::bad_port},
      {true, "proxy.example", "abc", ProxyEntryProblem::bad_port},
      {true, "proxy.example", "80a", ProxyEntryProblem::bad_port},
      {true, "proxy.example", "-1", ProxyEntryProblem::bad_port},
      {true, "proxy.example", "+80", ProxyEntryProblem::bad_port},
      {true, "proxy.example", "\xdb\xb8\xdb\xb0", ProxyEntryProblem::bad_port},  // Persian digits
      {true, "proxy.example", "", ProxyEntryProblem::bad_port},
      {true, "", "8080", ProxyEntryProblem::missing_host},
      {true, "proxy example", "8080", ProxyEntryProblem::bad_host},
      {true, "proxy\texample", "8080", ProxyEntryProblem::bad_host},
      {false, "", "abc", ProxyEntryProblem::none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.host) + " / " + c.port);
    EXPECT_EQ(proxy_entry_problem(c.enabled, c.host, c.port), c.problem);
  }
  for (const auto problem :
       {ProxyEntryProblem::missing_host, ProxyEntryProblem::bad_host, ProxyEntryProblem::bad_port}) {
    EXPECT_NE(proxy_entry_problem_text(problem, "fa").find("پروکسی"), std::string::npos);
    EXPECT_NE(proxy_entry_problem_text(problem, "en").find("proxy"), std::string::npos);
  }
  EXPECT_NE(proxy_entry_problem_text(ProxyEntryProblem::bad_port, "fa").find("65535"), std::string::npos);
  EXPECT_EQ(proxy_entry_problem_text(ProxyEntryProblem::none, "en"), "");
}

}  // namespace
}  // namespace vidorel::settings
