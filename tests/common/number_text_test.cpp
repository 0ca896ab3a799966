/*
 * Checks that numbers are written and read with a "." whatever the process locale says. The
 * helpers are first tested without a locale guard, then the same table runs under a locale with a
 * decimal comma. The last tests go through callers in other parts of the program, since a single
 * printf-style call there would bring the comma back.
 */
#include "common/number_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>

#include "folders/folder_naming.h"
#include "locale_guard.h"
#include "metadata/title_record.h"
#include "services/update_install.h"
#include "sharing/social_post.h"

namespace vidorel::common {
namespace {

using test_support::COMMA_DECIMAL_LOCALE;
using test_support::LocaleGuard;

struct FormatCase {
  double value;
  int places;
  const char* text;
};

// Rounding may carry into a new digit, as 99.99 does to 100.0. 6.95 and 0.05 look like ties, but
// the nearest doubles lie slightly above them, so they go up to 7.0 and 0.1. Large values get no
// grouping marks.
const FormatCase FORMAT_CASES[] = {
    {7.0, 1, "7.0"},  {7.853, 1, "7.9"},   {6.95, 1, "7.0"},    {0.0, 1, "0.0"},
    {8, 0, "8"},      {-3.25, 2, "-3.25"}, {99.99, 1, "100.0"}, {1234567.5, 1, "1234567.5"},
    {0.05, 1, "0.1"},
};

// Each case also against printf in the C locale: the same digits, only the
// locale no longer matters.
TEST(NumberTextTest, FormatDecimalMatchesPrintfInTheCLocale) {
  for (const auto& c : FORMAT_CASES) {
    char expected[64];
    // A program starts in the C locale, and this test sets no other, so snprintf writes a "." here
    // and can serve as the reference.
    std::snprintf(expected, sizeof expected, "%.*f", c.places, c.value);
    EXPECT_EQ(format_decimal(c.value, c.places), expected) << c.value;
    EXPECT_EQ(format_decimal(c.value, c.places), c.text) << c.value;
  }
}

// Nothing is skipped or left over: a leading blank, a trailing letter or a second sign gives no
// value at all, rather than the number that could be read up to there. A single "+" is accepted.
TEST(NumberTextTest, ParseDecimalReadsTheWholeTextOrNothing) {
  const std::pair<const char*, std::optional<double>> cases[] = {
      {"7.5", 7.5},
      {"-3", -3.0},
      {"+2.25", 2.25},
      {"1e3", 1000.0},
      {"0", 0.0},
      {"7,5", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"+-1", std::nullopt},
      {"7.5x", std::nullopt},
      {"N/A", std::nullopt},
      {" 7.5", std::nullopt},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(parse_decimal(text), value) << text;
}

// The window runs under the user's locale; every number it writes must still
// carry a ".".
class CommaDecimalLocaleTest : public ::testing::Test {
 protected:
  // A missing locale fails the test instead of skipping it, and a fatal failure here keeps the
  // test body from running.
  void SetUp() override {
    ASSERT_TRUE(locale_.active()) << COMMA_DECIMAL_LOCALE << " is missing; scripts/setup generates it";
    char probe[16];
    // Makes sure that the locale has an effect on printf; otherwise the tests below would pass
    // without proving anything.
    std::snprintf(probe, sizeof probe, "%.1f", 7.0);
    ASSERT_STREQ(probe, "7,0") << "the locale should really use a comma";
  }
  // Built together with the fixture, so the locale is already chosen when SetUp looks at it.
  LocaleGuard locale_{COMMA_DECIMAL_LOCALE};
};

TEST_F(CommaDecimalLocaleTest, HelpersIgnoreTheLocale) {
  // Compared with the fixed texts only, as snprintf would now write a comma.
  for (const auto& c : FORMAT_CASES) EXPECT_EQ(format_decimal(c.value, c.places), c.text) << c.value;
  EXPECT_EQ(parse_decimal("6.95"), 6.95);
  EXPECT_EQ(parse_decimal("6,95"), std::nullopt);
}

TEST_F(CommaDecimalLocaleTest, FolderNameAndRatingText) {
  const metadata::TitleRecord record(Json{{"title_en", "Heat"},
                                          {"title_fa", "مخمصه"},
                                          {"release_year", "1995"},
                                          {"rating", 7.0},
                                          {"genres", {"جنایی"}}});
  // The rating is a number in the record, so its text is made under the comma locale, here and
  // again inside the folder name.
  EXPECT_EQ(record.rating_text(), "7.0");
  EXPECT_EQ(folders::get_title_folder_name(record, "sub"), "Heat - مخمصه (1995) ⭐7.0 - [جنایی] - زیرنویس");
}

TEST_F(CommaDecimalLocaleTest, SocialPostRating) {
  // Ratings are shown with one decimal: 8.369 becomes 8.4. The text "6.95" has to be parsed before
  // it can be rounded to 7.0, so reading and writing are both tested.
  const std::pair<Json, const char*> cases[] = {
      {7.0, "⭐ امتیاز IMDb: 7.0/10"},
      {8.369, "⭐ امتیاز IMDb: 8.4/10"},
      {"6.95", "⭐ امتیاز IMDb: 7.0/10"},  // a rating stored as text is read with "." too
  };
  for (const auto& [rating, line] : cases) {
    const std::string post =
        sharing::format_movie_info_for_social(Json{{"عنوان", "مخمصه"}, {"امتیاز IMDb", rating}});
    EXPECT_NE(post.find(line), std::string::npos) << post;
  }
}

TEST_F(CommaDecimalLocaleTest, UpdateDownloadTexts) {
  // One part of three is 33.3%. For the speed, 1536 / 1024 gives 1.5 KB/s.
  EXPECT_EQ(services::download_percent_text(1, 3), "33.3%");
  EXPECT_EQ(services::download_speed_text(1536, 1.0), "سرعت: 1.5 KB/s");
}

}  // namespace
}  // namespace vidorel::common
