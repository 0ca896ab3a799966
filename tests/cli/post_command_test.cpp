/*
 * Stores a title record and settings in scoped app data, runs the post command over them, and
 * compares what it prints with the text the sharing code formats from the same record. The command
 * is handed only the status text, so settings and record must be saved before the run.
 */
#include "cli/post_command.h"

#include <gtest/gtest.h>

#include <sstream>

#include "command_runner.h"
#include "settings/settings_store.h"
#include "sharing/last_movie_store.h"
#include "sharing/social_post.h"
#include "temp_dir.h"

namespace vidorel::cli {
namespace {

CommandRun run(const std::vector<std::string>& args) { return run_command<PostCommand>(args); }

TEST(PostCommandTest, PrintsThePostOfTheStoredTitle) {
  test_support::ScopedAppData app_data;
  settings::save_user_settings(
      Json{{"show_whatsapp_link", false}, {"telegram_channel_link", "https://t.me/Mine"}});
  const Json last = {{"info_dict", {{"عنوان", "تلقین"}, {"سال", "2010"}}},
                     {"summary", "خلاصه"},
                     {"credits_data", nullptr},
                     {"media_type", "movie"},
                     {"mode", "dub"},
                     {"number_of_seasons", nullptr},
                     {"title_en", "Inception"}};
  ASSERT_TRUE(sharing::save_last_movie_info(last));
  EXPECT_EQ(sharing::load_last_movie_info(), last);

  const CommandRun result = run({"--status", "🎙️ دوبله شد"});
  EXPECT_EQ(result.code, 0) << result.err;
  // The formatter takes no links as arguments, so they are loaded before the expected text is
  // built.
  sharing::load_community_links();
  EXPECT_EQ(result.out, sharing::format_post_for_last_movie(last, "🎙️ دوبله شد") + "\n");
  // rfind with position 0 can match only at the start, so this is a prefix check.
  EXPECT_EQ(result.out.rfind("🎙️ دوبله شد\n\nفیلم *تلقین*\n🇬🇧 Inception\n", 0),
            0u);
  EXPECT_NE(result.out.find("https://t.me/Mine"), std::string::npos);
  EXPECT_EQ(result.out.find("واتساپ"), std::string::npos);
}

TEST(PostCommandTest, NothingFiledOrDamagedFile) {
  test_support::ScopedAppData app_data;
  EXPECT_EQ(run({}).code, 1);
  // The array is cut off, so it cannot be parsed; the command then answers as if nothing had been
  // filed.
  test_support::write_text(sharing::LAST_MOVIE_INFO_FILE(), "[1, 2");
  const CommandRun damaged = run({});
  EXPECT_EQ(damaged.code, 1);
  EXPECT_EQ(damaged.err, "لطفاً ابتدا یک فیلم را پردازش کنید.\n");
  EXPECT_EQ(run({"--status"}).code, 2);
}

}  // namespace
}  // namespace vidorel::cli
