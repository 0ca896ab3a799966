/*
 * Checks the community links from the settings file to the finished post. load_community_links()
 * reads them into values held for the whole run, the getters return those values, and the setters
 * check, trim and store a change through the settings store. The post formatter uses the same
 * values when it is given no links. Because that state outlives a test, every test loads the links
 * before it looks at them.
 */
#include "sharing/community_links.h"

#include <gtest/gtest.h>

#include "common/text.h"
#include "settings/settings_store.h"
#include "sharing/social_post.h"
#include "temp_dir.h"

namespace vidorel::sharing {
namespace {

using test_support::ScopedAppData;
using test_support::write_text;

// GoogleTest builds a new fixture object for each test, so the settings file and log of one test
// are not seen by the next.
class CommunityLinksTest : public ::testing::Test {
 protected:
  ScopedAppData app_data_;
};

TEST_F(CommunityLinksTest, AbsentKeysGiveDefaults) {
  // The file is valid and holds an unrelated key, so only the missing link keys can bring in the
  // defaults.
  write_text(settings::USER_SETTINGS_FILE(), R"({"theme": "dark"})");
  // The order matters: write the file, drop the copy in memory, then load. With the copy still
  // there, the load could see an older map.
  settings::forget_settings_copy_for_testing();
  load_community_links();
  EXPECT_EQ(TELEGRAM_CHANNEL_LINK(), DEFAULT_TELEGRAM_CHANNEL_LINK);
  EXPECT_EQ(WHATSAPP_GROUP_LINK(), DEFAULT_WHATSAPP_GROUP_LINK);
  EXPECT_TRUE(SHOW_TELEGRAM_LINK());
  EXPECT_TRUE(SHOW_WHATSAPP_LINK());
}

TEST_F(CommunityLinksTest, StoredValuesCountByTheirTruth) {
  write_text(
      settings::USER_SETTINGS_FILE(),
      R"({"telegram_channel_link": "https://t.me/Mine", "whatsapp_group_link": "", "show_telegram_link": 0, "show_whatsapp_link": "yes"})");
  settings::forget_settings_copy_for_testing();
  load_community_links();
  EXPECT_EQ(TELEGRAM_CHANNEL_LINK(), "https://t.me/Mine");
  // A stored empty link is a choice and stays empty; only an absent key gives the default.
  EXPECT_EQ(WHATSAPP_GROUP_LINK(), "");
  // The switches need not be booleans: 0 counts as off and the text "yes" as on.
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

  settings::forget_settings_copy_for_testing();
  // This save starts with no copy in memory, so it must read the file and change its one key. If
  // it wrote from an empty map, the trimmed link checked below would be lost.
  set_show_telegram_link(true);
  load_community_links();  // as at the next start
  const CommunityLinks links = community_links();
  EXPECT_EQ(links.telegram_channel_link, "https://t.me/Trimmed");
  EXPECT_FALSE(links.show_whatsapp_link);

  // No links are passed, so the formatter takes the current ones. Telegram's block appears, and
  // WhatsApp's does not.
  const std::string post = format_movie_info_for_social(Json{{"عنوان", "ت"}});
  EXPECT_NE(post.find("📣 عضویت در کانال تلگرام:\nhttps://t.me/Trimmed\n"), std::string::npos);
  EXPECT_EQ(post.find("واتساپ"), std::string::npos);
}

TEST_F(CommunityLinksTest, OnlyEmptyOrWebAddressesAreStored) {
  load_community_links();
  set_telegram_channel_link("https://t.me/Kept");
  set_whatsapp_group_link("http://chat.whatsapp.com/Kept");
  // Taken after two good links were stored; the comparison below then shows that no refused link
  // caused a change in the file.
  const std::string before = test_support::read_text(settings::USER_SETTINGS_FILE());
  // Other schemes, no scheme, a scheme with nothing after it, a blank inside the address, and a
  // bad link whose outer blanks do not save it.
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

  // Blanks alone trim to an empty link, which is allowed. The scheme is matched in any letter
  // case, and the address keeps the case it was typed in.
  const char* accepted[] = {"", "  \t", "HTTPS://T.ME/Upper", " https://t.me/x "};
  for (const char* link : accepted) {
    EXPECT_TRUE(is_storable_link(link)) << link;
    EXPECT_TRUE(set_telegram_channel_link(link)) << link;
    EXPECT_EQ(TELEGRAM_CHANNEL_LINK(), common::trim(link));
  }
}

// Links edited into the file by hand meet the dialogs' check at load: a bad
// one is not used and the user is told once; a good one is used trimmed.
TEST_F(CommunityLinksTest, HandEditedBadLinksAreDroppedWithANotice) {
  struct Case {
    // Held as Json and not as text, because a hand-edited file can contain a number such as 42.
    Json stored;
    bool dropped;
  } cases[] = {
      {"javascript:alert(1)", true},  {"file:///etc/passwd", true},
      {"t.me/NoScheme", true},        {42, true},
      {" https://t.me/Mine ", false}, {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.dump());
    Json file = {{"telegram_channel_link", c.stored},
                 {"whatsapp_group_link", "https://chat.whatsapp.com/Ok"}};
    write_text(settings::USER_SETTINGS_FILE(), file.dump());
    settings::forget_settings_copy_for_testing();
    load_community_links();
    // One bad link does not take the good one beside it down.
    EXPECT_EQ(WHATSAPP_GROUP_LINK(), "https://chat.whatsapp.com/Ok");
    const auto notice = take_community_links_notice();
    const std::string post = format_movie_info_for_social(Json{{"عنوان", "ت"}});
    if (!c.dropped) {
      EXPECT_EQ(TELEGRAM_CHANNEL_LINK(), common::trim(c.stored.get<std::string>()));
      // The empty link is among these cases: it means no link, not a bad one, so it raises no
      // notice.
      EXPECT_EQ(notice, std::nullopt);
      continue;
    }
    // A dropped link becomes empty and does not fall back to the default, so the post has no
    // Telegram block at all.
    EXPECT_EQ(TELEGRAM_CHANNEL_LINK(), "");
    EXPECT_EQ(post.find("تلگرام"), std::string::npos) << post;
    ASSERT_TRUE(notice.has_value());
    const std::string text = common::strip_isolates(*notice);
    EXPECT_EQ(
        text,
        "⚠️ لینک کانال تلگرام در فایل تنظیمات (telegram_channel_link) نشانی وب معتبری نیست و "
        "کنار گذاشته شد: " +
            settings::setting_text(file, "telegram_channel_link"));
    EXPECT_EQ(take_community_links_notice(), std::nullopt);
    // All rounds share one folder and one log, so the search is for this round's own text.
    const std::string log = test_support::read_text(app_data_ / "orvanta.log");
    EXPECT_NE(log.find("WARNING - " + text), std::string::npos) << log;
    // The file is the user's to mend; the load does not rewrite it.
    EXPECT_EQ(test_support::read_text(settings::USER_SETTINGS_FILE()), file.dump());
  }
}

// A change that cannot be written says so, with the reason, while it holds
// for the run.
TEST_F(CommunityLinksTest, AChangeThatCannotBeWrittenReportsWhy) {
  load_community_links();
  // Made after the load, so that the load itself succeeds and only the writes fail.
  std::filesystem::create_directory(settings::USER_SETTINGS_FILE());
  std::string error;
  EXPECT_FALSE(set_telegram_channel_link("https://t.me/New", &error));
  EXPECT_NE(error.find("is a folder"), std::string::npos) << error;
  // False here means "not stored", not "not applied": a valid link is in use even though the write
  // failed.
  EXPECT_EQ(TELEGRAM_CHANNEL_LINK(), "https://t.me/New");
  // Cleared each time, so the next message must come from the next call.
  error.clear();
  EXPECT_FALSE(set_show_whatsapp_link(false, &error));
  EXPECT_NE(error.find("is a folder"), std::string::npos) << error;
  EXPECT_FALSE(SHOW_WHATSAPP_LINK());
  error.clear();
  // This call fails for the link itself. The caller gets a reason in that case too.
  EXPECT_FALSE(set_whatsapp_group_link("javascript:x", &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace vidorel::sharing
