/*
 * Checks how the community links and their show switches travel between the user settings file,
 * the values in memory and the social post. The getters answer from what load_community_links()
 * last read or a setter last changed, and the setters also write the file. The settings module
 * keeps its own copy of that file, so a test that writes the file itself must drop the copy before
 * it loads.
 */
#include "community_links.h"

#include <gtest/gtest.h>

#include "settings_store.h"
#include "social_post.h"
#include "temp_dir.h"
#include "text.h"

namespace vidorel::sharing {
namespace {

using test_support::ScopedAppData;
using test_support::write_text;

class CommunityLinksTest : public ::testing::Test {
 protected:
  ScopedAppData app_data_;
};

TEST_F(CommunityLinksTest, AbsentKeysGiveDefaults) {
  write_text(settings::USER_SETTINGS_FILE(), R"({"theme": "dark"})");
  settings::forget_settings_copy_for_testing();
  load_community_links();
  EXPECT_EQ(TELEGRAM_CHANNEL_LINK(), DEFAULT_TELEGRAM_CHANNEL_LINK);
  EXPECT_EQ(WHATSAPP_GROUP_LINK(), DEFAULT_WHATSAPP_GROUP_LINK);
  EXPECT_TRUE(SHOW_TELEGRAM_LINK());
  EXPECT_TRUE(SHOW_WHATSAPP_LINK());
}

TEST_F(CommunityLinksTest, StoredValuesCountByTheirTruth) {
  // A key that is present wins even when its value is empty, so the group link stays "" and does
  // not fall back to the default. The switches accept non-boolean JSON: 0 counts as false and
  // "yes" as true.
  write_text(
      settings::USER_SETTINGS_FILE(),
      R"({"telegram_channel_link": "https://t.me/Mine", "whatsapp_group_link": "", "show_telegram_link": 0, "show_whatsapp_link": "yes"})");
  settings::forget_settings_copy_for_testing();
  load_community_links();
  EXPECT_EQ(TELEGRAM_CHANNEL_LINK(), "https://t.me/Mine");
  EXPECT_EQ(WHATSAPP_GROUP_LINK(), "");
  EXPECT_FALSE(SHOW_TELEGRAM_LINK());
  EXPECT_TRUE(SHOW_WHATSAPP_LINK());
}

TEST_F(CommunityLinksTest, ChangesHoldAtOnceAndSurviveARestart) {
  load_community_links();
  set_telegram_channel_link("  https://t.me/Trimmed \t");
  set_whatsapp_group_link("");
  set_show_whatsapp_link(false);
  EXPECT_EQ(TELEGRAM_CHANNEL_LINK(), "https://t.me/Trimmed");

  const Json stored = settings::load_user_settings();
  EXPECT_EQ(stored["telegram_channel_link"], "https://t.me/Trimmed");
  EXPECT_EQ(stored["whatsapp_group_link"], "");
  EXPECT_EQ(stored["show_whatsapp_link"], false);

  // With the copy dropped, the next setter has to start from the file; if it wrote only its own
  // key, the link and switch saved above would be lost.
  settings::forget_settings_copy_for_testing();
  set_show_telegram_link(true);
  load_community_links();  // as at the next start
  const CommunityLinks links = community_links();
  EXPECT_EQ(links.telegram_channel_link, "https://t.me/Trimmed");
  EXPECT_FALSE(links.show_whatsapp_link);

  // No links are passed, so the post must pick up the current ones.
  const std::string post = format_movie_info_for_social(Json{{"عنوان", "ت"}});
  EXPECT_NE(post.find("📣 عضویت در کانال تلگرام:\nhttps://t.me/Trimmed\n"), std::string::npos);
  EXPECT_EQ(post.find("واتساپ"), std::string::npos);
}

TEST_F(CommunityLinksTest, OnlyEmptyOrWebAddressesAreStored) {
  load_community_links();
  set_telegram_channel_link("https://t.me/Kept");
  set_whatsapp_group_link("http://chat.whatsapp.com/Kept");
  const std::string before = test_support::read_text(settings::USER_SETTINGS_FILE());
  const char* refused[] = {
      "javascript:alert(1)", "file:///C:/Windows/win.ini", "ftp://x", "t.me/NoScheme", "https://",
      "https://t.me/a b",    " data:text/html,x "};
  for (const char* link : refused) {
    EXPECT_FALSE(is_storable_link(link)) << link;
    EXPECT_FALSE(set_telegram_channel_link(link)) << link;
    EXPECT_FALSE(set_whatsapp_group_link(link)) << link;
  }
  EXPECT_EQ(TELEGRAM_CHANNEL_LINK(), "https://t.me/Kept");
  EXPECT_EQ(WHATSAPP_GROUP_LINK(), "http://chat.whatsapp.com/Kept");
  EXPECT_EQ(test_support::read_text(settings::USER_SETTINGS_FILE()), before);

  // Blank text trims to "", which clears the link; the scheme may be in capitals.
  const char* accepted[] = {"", "  \t", "HTTPS://T.ME/Upper", " https://t.me/x "};
  for (const char* link : accepted) {
    EXPECT_TRUE(is_storable_link(link)) << link;
    EXPECT_TRUE(set_telegram_channel_link(link)) << link;
    EXPECT_EQ(TELEGRAM_CHANNEL_LINK(), common::trim(link));
  }
}

}  // namespace
}  // namespace vidorel::sharing
