/*
 * Checks the text that is shared for a film or series. The formatter takes the facts, summary,
 * credits, media type, status line, details of the last movie and links, and builds the post from
 * top to bottom, leaving out lines that have no value. Two whole posts are compared byte for byte,
 * then a table changes one fact at a time and looks for a single line. The last test shows that
 * format_post_for_last_movie() only unpacks one map into the same call. Links are passed in
 * wherever a post is built, so stored settings play no part.
 */
#include "sharing/social_post.h"

#include <gtest/gtest.h>

namespace vidorel::sharing {
namespace {

const CommunityLinks BOTH_LINKS{"https://t.me/Channel", "https://chat.whatsapp.com/Group", true, true};
// The addresses are filled in on purpose: only the switches can hide the blocks.
const CommunityLinks NO_LINKS{"https://t.me/Channel", "https://chat.whatsapp.com/Group", false, false};

// The values are raw, as the formatter has to convert them: a rating with three decimals, a
// language code, country names in English and four genres.
Json film_facts() {
  return Json::parse(R"({
    "عنوان": "تلقین", "امتیاز IMDb": 8.369, "تعداد رأی‌ها": 35000,
    "ژانر": "اکشن, علمی‌تخیلی, ماجراجویی, هیجانی", "زبان": "en",
    "کشور": "United States of America, UK", "سال": "2010",
    "کارگردان": "کریستوفر نولان", "بازیگران": "لئوناردو دی‌کاپریو, الیوت پیج"})");
}

// Gives names A1 to An and an empty crew. A count of 0 gives an empty cast list, which is not the
// same input as null credits.
Json cast_of(int count) {
  Json credits = {{"cast", Json::array()}, {"crew", Json::array()}};
  // Appended, not "A" + a temporary, which trips GCC 12's -Wrestrict at -O3.
  for (int i = 1; i <= count; ++i)
    credits["cast"].push_back({{"name", std::string("A").append(std::to_string(i))}});
  return credits;
}

// Credits win over the facts: the cast and director come from them, not from film_facts(). A
// member without a name leaves an empty place between two commas, and the first crew entry whose
// job is "Director" is taken. 8.369 is shown as 8.4. All four genres stand in their line, but only
// the first three become hashtags.
TEST(SocialPostTest, WholeFilmPostIsByteExact) {
  const Json last = {{"mode", "sub"}, {"title_en", "Inception"}, {"number_of_seasons", nullptr}};
  const Json credits = Json::parse(R"({"cast": [{"name": "لئو"}, {"character": "no name"}, {"name": "تام"}],
    "crew": [{"job": "Writer", "name": "نویسنده"}, {"job": "Director", "name": "نولان"}, {"job": "Director", "name": "دیگری"}]})");
  const std::string expected =
      "🎙️ زیرنویس شد\n"
      "\n"
      "فیلم *تلقین*\n"
      "🇬🇧 Inception\n"
      "🔰 ژانر: اکشن, علمی‌تخیلی, ماجراجویی, هیجانی\n"
      "🗓 سال تولید: 2010\n"
      "🌐 زبان: انگلیسی\n"
      "🌍 کشور سازنده: ایالات متحده آمریکا, انگلستان\n"
      "⭐ امتیاز IMDb: 8.4/10\n"
      "🎙️ نوع: زیرنویس فارسی\n"
      "👥 بازیگران: لئو، ، تام\n"
      "👤 کارگردان: نولان\n"
      "📄 خلاصه داستان: رؤیا در رؤیا.\n"
      "\n"
      "━━━━━━━━━━━━━━\n"
      "\n"
      "📣 عضویت در کانال تلگرام:\n"
      "https://t.me/Channel\n"
      "\n"
      "✅ لینک عضویت در گروه واتساپ:\n"
      "https://chat.whatsapp.com/Group\n"
      "\n"
      "🍿𝐐𝐮𝐨𝐫𝐯𝐞𝐥-𝐌𝐨𝐯𝐢𝐞🎥\n"
      "@QuorvelMovie\n"
      "\n"
      "#زیرنویس #انگلیسی #اکشن #علمی‌تخیلی #ماجراجویی #فیلم #QuorvelMovie "
      "#فیلم2010";
  EXPECT_EQ(format_movie_info_for_social(film_facts(), "رؤیا در رؤیا.", credits, "movie",
                                         "🎙️ زیرنویس شد", last, BOTH_LINKS),
            expected);
}

TEST(SocialPostTest, SeriesWithoutExtrasAndWithoutLinks) {
  // A dash, an empty text and a rating of 0 all mean "no value", and each drops its whole line.
  // With the status and links gone too, just the heading, the rule, the signature and two hashtags
  // remain.
  const Json facts = Json::parse(R"({"عنوان": "سریال نمونه", "ژانر": "-", "سال": "", "زبان": "-", "کشور": "-",
    "امتیاز IMDb": 0, "کارگردان": "-", "بازیگران": "-"})");
  EXPECT_EQ(format_movie_info_for_social(facts, nullptr, nullptr, "tv", "", nullptr, NO_LINKS),
            "سریال *سریال نمونه*\n"
            "\n"
            "━━━━━━━━━━━━━━\n"
            "\n"
            "🍿𝐐𝐮𝐨𝐫𝐯𝐞𝐥-𝐌𝐨𝐯𝐢𝐞🎥\n"
            "@QuorvelMovie\n"
            "\n"
            "#سریال #QuorvelMovie");
}

TEST(SocialPostTest, NoFactsGiveTheUnavailableText) {
  for (const Json& facts : {Json(nullptr), Json::object(), Json::array()})
    EXPECT_EQ(format_movie_info_for_social(facts), "❌ اطلاعات فیلم در دسترس نیست");
  // A last movie without "info_dict" ends in the same text as missing facts.
  EXPECT_EQ(format_post_for_last_movie(Json::object()), "❌ اطلاعات فیلم در دسترس نیست");
}

// Each case: one fact changed, and the line it must give (or "" for none).
TEST(SocialPostTest, SingleLinesFollowTheirRules) {
  struct Case {
    const char* what;
    Json facts;
    Json credits;
    Json last;
    std::string media_type;
    std::string wanted;    // a line that must be there
    std::string unwanted;  // a text that must not be there
  };
  const Json base = Json::parse(R"({"عنوان": "ت"})");
  // Works on a copy of `base`, so one case's fact does not leak into the next.
  auto with = [&](const char* key, Json value) {
    Json facts = base;
    facts[key] = std::move(value);
    return facts;
  };
  std::string fifteen, twenty_cut;
  // Builds "A1، A2، ... A15", the longest cast that is shown in full.
  for (int i = 1; i <= 15; ++i) fifteen += (i > 1 ? "، A" : "A") + std::to_string(i);
  // Ratings get one decimal: 7.834 gives 7.8, 8 gives 8.0 and the text "6.95" is read as a number
  // and gives 7.0. Text that is no number is shown as it is, without "/10". A cast of 20 is cut to
  // 15 names plus " و...", while exactly 15 gets no such ending. Language codes are matched in any
  // letter case, "UK,France" is split even without a blank, and a genre keeps its inner blanks in
  // its hashtag. The year's hashtag uses the word for film on a series too.
  const Case cases[] = {
      {"rating fraction", with("امتیاز IMDb", 7.834), nullptr, nullptr, "movie", "\n⭐ امتیاز IMDb: 7.8/10\n",
       ""},
      {"rating whole", with("امتیاز IMDb", 8), nullptr, nullptr, "movie", "\n⭐ امتیاز IMDb: 8.0/10\n", ""},
      {"rating text number", with("امتیاز IMDb", "6.95"), nullptr, nullptr, "movie", "⭐ امتیاز IMDb: 7.0/10",
       ""},
      {"rating unreadable", with("امتیاز IMDb", "N/A"), nullptr, nullptr, "movie", "\n⭐ امتیاز IMDb: N/A\n",
       ""},
      {"rating dash", with("امتیاز IMDb", "-"), nullptr, nullptr, "movie", "", "⭐"},
      {"rating zero", with("امتیاز IMDb", 0.0), nullptr, nullptr, "movie", "", "⭐"},
      {"cast of 20", base, cast_of(20), nullptr, "movie", "👥 بازیگران: " + fifteen + " و...\n", "A16"},
      {"cast of 15", base, cast_of(15), nullptr, "movie", "👥 بازیگران: " + fifteen + "\n", " و..."},
      {"empty cast falls back", with("بازیگران", "الف, ب"), cast_of(0), nullptr, "movie",
       "\n👥 بازیگران: الف, ب\n", ""},
      {"no director in crew", with("کارگردان", "ک"), cast_of(1), nullptr, "movie", "\n👤 کارگردان: ک\n", ""},
      {"two-letter language", with("زبان", "FR"), nullptr, nullptr, "movie", "\n🌐 زبان: فرانسوی\n", "#FR"},
      {"persian language", with("زبان", "فارسی"), nullptr, nullptr, "movie", "\n🌐 زبان: فارسی\n", ""},
      {"genre with a space", with("ژانر", "اکشن و ماجراجویی, درام"), nullptr, nullptr, "movie",
       "#اکشن و ماجراجویی #درام #فیلم", ""},
      {"country list", with("کشور", "UK,France"), nullptr, nullptr, "movie",
       "\n🌍 کشور سازنده: انگلستان, فرانسه\n", ""},
      {"season count", base, nullptr, {{"number_of_seasons", 3}}, "tv", "سریال *ت* (3 فصل)\n", ""},
      {"no season count",
       base,
       nullptr,
       {{"number_of_seasons", nullptr}, {"mode", "dub"}},
       "tv",
       "سریال *ت*\n🎙️ نوع: دوبله فارسی\n",
       "فصل"},
      {"dub hashtag first", base, nullptr, {{"mode", "dub"}}, "movie", "\n#دوبله #فیلم #QuorvelMovie", ""},
      {"no title", Json{{"سال", "1999"}}, nullptr, nullptr, "movie",
       "فیلم *نامشخص*\n🗓 سال تولید: 1999\n", "🇬🇧"},
      {"year hashtag on a series", with("سال", "2021"), nullptr, nullptr, "tv",
       "#سریال #QuorvelMovie #فیلم2021", ""},
      {"empty english title", base, nullptr, {{"title_en", ""}}, "movie", "", "🇬🇧"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string post =
        format_movie_info_for_social(c.facts, nullptr, c.credits, c.media_type, "", c.last, NO_LINKS);
    // Searching for an empty text always succeeds at position 0, so an empty field has to be
    // skipped; below, it would make the "must not be there" check fail every time.
    if (!c.wanted.empty()) {
      EXPECT_NE(post.find(c.wanted), std::string::npos) << post;
    }
    if (!c.unwanted.empty()) {
      EXPECT_EQ(post.find(c.unwanted), std::string::npos) << post;
    }
  }
}

TEST(SocialPostTest, LinkBlocksFollowSwitchesAndEmptyLinks) {
  // Both switches are on, but the Telegram link is empty: a block needs its switch and an address.
  const CommunityLinks only_whatsapp{"", "https://chat.whatsapp.com/Group", true, true};
  const std::string post =
      format_movie_info_for_social(film_facts(), nullptr, nullptr, "movie", "", nullptr, only_whatsapp);
  EXPECT_EQ(post.find("تلگرام"), std::string::npos);
  // The text begins at the rule and runs to the signature, so it also proves that the missing
  // block leaves no extra blank lines behind.
  EXPECT_NE(post.find("━━━━━━━━━━━━━━\n\n✅ لینک عضویت در گروه "
                      "واتساپ:\nhttps://chat.whatsapp.com/Group\n\n🍿"),
            std::string::npos);
}

TEST(SocialPostTest, LastMovieInfoFeedsTheSharePost) {
  // The season count, mode and English title sit in the same map as the facts, which is why the
  // direct call below passes `last` once more as a whole.
  const Json last = {{"info_dict", film_facts()}, {"summary", "خلاصه"}, {"credits_data", cast_of(2)},
                     {"media_type", "tv"},        {"mode", "dub"},      {"number_of_seasons", 2},
                     {"title_en", "Sample"}};
  EXPECT_EQ(format_post_for_last_movie(last, "وضعیت", NO_LINKS),
            format_movie_info_for_social(film_facts(), "خلاصه", cast_of(2), "tv", "وضعیت", last, NO_LINKS));
  // Matching at position 0 shows that an empty status adds no line or blank before the heading.
  EXPECT_EQ(format_post_for_last_movie(last, "", NO_LINKS).rfind("سریال *تلقین* (2 فصل)\n🇬🇧 Sample\n", 0),
            0u);
}

}  // namespace
}  // namespace vidorel::sharing
