#include "services/advertisement.h"

#include <gtest/gtest.h>

#include "publisher_standin.h"
#include "temp_dir.h"

namespace vidorel::services {
namespace {

using test_support::PublisherStandin;
using test_support::ScopedAppData;

class AdvertisementTest : public ::testing::Test {
 protected:
  void serve(std::optional<std::string> html) {
    std::lock_guard lock(standin.state().mutex);
    standin.state().ad_html = std::move(html);
  }
  std::string builtin() const {
    return "<p><b>Vidorel</b> – مدیریت فیلم با لینک IMDb<br><a href=\"" + standin.base_url() +
           "/vidorel\">دانلود از 127.0.0.1</a></p>";
  }

  ScopedAppData app_data;
  PublisherStandin standin;
};

TEST_F(AdvertisementTest, FetchedFragmentIsShownOnlyInItsSafeForm) {
  serve("  <p><b>Hi</b><a href=\"javascript:steal()\">click</a><script>x()</script></p>\n");
  // Fetching only trims the surrounding white space; the unsafe parts are still there until
  // load_advertisement_html removes them.
  EXPECT_EQ(fetch_advertisement(),
            "<p><b>Hi</b><a href=\"javascript:steal()\">click</a><script>x()</script></p>");
  EXPECT_EQ(load_advertisement_html(), "<p><b>Hi</b>click</p>");
}

TEST_F(AdvertisementTest, BuiltInFragmentWhenTheServiceGivesNothingUsable) {
  struct Case {
    const char* name;
    std::optional<std::string> html;
    std::vector<int> statuses;
  } cases[] = {
      {"empty body", std::nullopt, {}},
      {"white space", std::string(" \n\t "), {}},
      {"status 500", std::string("<p>ad</p>"), {500}},
      {"nothing visible once made safe", std::string("<script>x()</script><img src=x>"), {}},
  };
  for (const auto& c : cases) {
    serve(c.html);
    // A new Fault for each case keeps the 500 from carrying over into the next one.
    standin::Fault fault;
    fault.statuses = c.statuses;
    standin.server().set_fault("/api/get_ad.php", fault);
    EXPECT_EQ(load_advertisement_html(), builtin()) << c.name;
  }
}

TEST_F(AdvertisementTest, WithoutServiceNoRequestAndWithoutSiteNoLinkLine) {
  serve("<p>ad</p>");
  // The first flag switches the service, the second the site, so the built-in link remains here.
  standin.configure(false, true);
  EXPECT_EQ(load_advertisement_html(), builtin());
  EXPECT_EQ(standin.server().requests("/api/get_ad.php"), 0u);
  standin.configure(false, false);
  EXPECT_EQ(builtin_advertisement_fragment(), "<p><b>Vidorel</b> – مدیریت فیلم با لینک IMDb</p>");
  EXPECT_EQ(plain_advertisement_text(), "Vidorel");
}

}  // namespace
}  // namespace vidorel::services
