/*
 * Checks how progress is measured, worded and drawn on a terminal line. display_columns counts
 * cells and fit_columns cuts text to them; RunProgress composes count, title and time left;
 * StatusLine draws and erases the result, and BuildTerminal combines it with a run's messages.
 * Times and widths are passed in, so estimates and narrow terminals are tested without waiting and
 * without a real terminal.
 */
#include "cli/status_line.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cli/build_terminal.h"
#include "cli/terminal_text.h"
#include "common/text.h"
#include "locale_guard.h"

namespace vidorel::cli {
namespace {

using namespace std::chrono_literals;
using Clock = RunProgress::Clock;

TEST(StatusLineTest, ColumnsOfWhatATerminalShows) {
  // Cells differ from bytes and from code points: in the emoji row the emoji takes 2, the space 1
  // and the four letters 4, which gives 7. The ZWNJ and the vowel points add 0.
  const struct {
    const char* name;
    std::string text;
    int columns;
  } cases[] = {
      {"ASCII", "The Garden of Night", 19},
      {"Persian with a ZWNJ", "می\u200cخواهم", 7},
      {"Arabic points take no cell", "كَتَبَ", 3},
      {"combining accent", "e\u0301te\u0301", 3},
      {"wide CJK", "東京", 4},
      {"emoji", "🎬 فیلم", 7},
      {"empty", "", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(display_columns(c.text), c.columns) << c.name;
}

// Cut by cells, between code points and never before a letter's marks.
TEST(StatusLineTest, FittingCutsWholeCharactersByCells) {
  // The ellipsis takes one of the cells. For 東京タワー in 4 columns, 東 and the ellipsis use 3; another
  // character would need 2 more and make 5, so one cell stays empty.
  const struct {
    const char* name;
    std::string text;
    int columns;
    std::string fitted;
  } cases[] = {
      {"fits as it is", "abc", 3, "abc"},
      {"ASCII cut", "abcdef", 4, "abc…"},
      {"Persian cut whole", "باغ شب", 4, "باغ…"},
      {"ZWNJ stays with its letter", "می\u200cخواهم", 3, "می\u200c…"},
      {"point stays with its letter", "كَتَبَ", 3, "كَتَبَ"},
      {"point after the cut goes", "كَتَبَ", 2, "كَ…"},
      {"wide character not halved", "東京タワー", 4, "東…"},
      {"one column", "abc", 1, "…"},
      {"no room", "abc", 0, ""},
  };
  for (const auto& c : cases) {
    const auto fitted = fit_columns(c.text, c.columns);
    EXPECT_EQ(fitted, c.fitted) << c.name;
    EXPECT_TRUE(common::is_valid_utf8(fitted)) << c.name;
    EXPECT_LE(display_columns(fitted), std::max(0, c.columns)) << c.name;
  }
}

TEST(StatusLineTest, ClockTextWhateverTheLocale) {
  test_support::LocaleGuard locale(test_support::COMMA_DECIMAL_LOCALE);
  // 3599 s still shows without hours; 3723 = 3600 + 2 * 60 + 3 has them, and its minutes are
  // padded to 02. A negative duration shows as zero.
  const struct {
    std::chrono::seconds duration;
    const char* text;
  } cases[] = {
      {0s, "0:00"}, {35s, "0:35"}, {205s, "3:25"}, {3599s, "59:59"}, {3723s, "1:02:03"}, {-5s, "0:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(clock_text(c.duration), c.text) << c.duration.count();
}

// The time left is the mean time of the links done, for each link to come,
// counting down through the link under way.
TEST(StatusLineTest, TimeLeftFromTheMeanOfTheLinksDone) {
  RunProgress run(200);
  // Only differences from this moment matter; later times are computed, not waited for.
  const auto start = Clock::now();
  EXPECT_EQ(run.text(start, 80), "");
  run.link_started("https://www.imdb.com/title/tt0000001/", start);
  EXPECT_EQ(run.text(start + 1s, 80), "[1/200] https://www.imdb.com/title/tt0000001/") << "no estimate yet";
  run.title_known("The Garden of Night");
  EXPECT_EQ(run.text(start + 1s, 80), "[1/200] The Garden of Night");
  // Eleven links in 22 s: 2 s each; the twelfth just begun, 188 to come.
  for (int i = 2; i <= 12; ++i) run.link_started("link " + std::to_string(i), start + 2s * (i - 1));
  run.title_known("The Garden of Night");
  const auto twelfth = start + 22s;
  EXPECT_EQ(run.links_done(), 11);
  // 22 s over 11 links is 2 s each, and 189 links remain with the current one: 378 s, or 6:18.
  EXPECT_EQ(run.time_left(twelfth), 378s);
  EXPECT_EQ(run.text(twelfth, 80), "[12/200] The Garden of Night \u2014 6:18 left");
  EXPECT_EQ(run.time_left(twelfth + 1s), 377s);
  // A slow link does not bring the end nearer than the links to come.
  EXPECT_EQ(run.time_left(twelfth + 30s), 376s);
}

TEST(StatusLineTest, ANarrowLineCutsTheTitleAndKeepsTheCount) {
  RunProgress run(200);
  const auto start = Clock::now();
  run.link_started("a", start);
  run.link_started("b", start + 5s);
  run.title_known("باغ شب: آخرین سفر به سرزمین دور");
  // One link took 5 s and 199 remain: 995 s, or 16:35. As the width shrinks the title is cut, then
  // dropped at 21, then the time goes, and at last the count itself is cut.
  const struct {
    int columns;
    std::string text;
  } cases[] = {
      {80, "[2/200] باغ شب: آخرین سفر به سرزمین دور \u2014 16:35 left"},
      {30, "[2/200] باغ شب: … \u2014 16:35 left"},
      {21, "[2/200] \u2014 16:35 left"},
      {12, "[2/200]"},
      {5, "[2/2…"},
  };
  for (const auto& c : cases) {
    const auto text = run.text(start + 5s, c.columns);
    EXPECT_EQ(text, c.text) << c.columns;
    EXPECT_LE(display_columns(text), c.columns);
  }
}

TEST(StatusLineTest, DrawsInPlaceAndClearsOnce) {
  std::ostringstream out;
  int columns = 12;
  // The width is asked for again at a draw, through the captured variable, so a resize takes
  // effect on the next one.
  StatusLine line(out, [&] { return columns; });
  line.clear();
  EXPECT_EQ(out.str(), "") << "nothing shown, nothing to erase";
  line.draw("[1/3] Paper Harbor");
  columns = 80;
  line.draw("[2/3] \x1b[2Jx");
  line.clear();
  line.clear();
  // In 12 columns the first text uses 11 cells, leaving the last one free. The \r goes back to the
  // start of the line and \x1b[K erases what a longer text left over. The escape inside the second
  // text became U+FFFD, so a title cannot steer the terminal. The second clear writes nothing.
  EXPECT_EQ(out.str(), "\r[1/3] Pape…\x1b[K\r[2/3] \uFFFD[2Jx\x1b[K\r\x1b[K");
}

struct Shown {
  std::string out, err;
};

// Drives a terminal the way a run does: a link begun, its title, a warning,
// a failure, the stop.
Shown drive(BuildTerminalOptions options) {
  std::istringstream in;
  std::ostringstream out, err;
  CommandIo io{in, out, err, false};
  {
    // The inner block ends the terminal's life before the streams are read, so their text is final
    // by then.
    BuildTerminal terminal(io, std::move(options));
    terminal.progress(0, 10);
    terminal.log("در حال پردازش لینک: \u2066https://www.imdb.com/title/tt0000001/\u2069");
    terminal.log("اطلاعات فیلم دریافت شد: Paper Harbor / بندر کاغذی");
    terminal.log("⚠️ Paper Harbor ناقص ذخیره شد؛ دریافت نشد: پوستر.");
    terminal.error("خطا در پردازش فیلم", "خطا در پردازش فیلم x:\nبد");
    terminal.log("خطا در پردازش فیلم x:\nبد");
    terminal.log("❌ هیچ پوشه‌ای ساخته نشد.");
    terminal.log(
        "⏹ اجرا به درخواست کاربر متوقف شد؛ 1 لینک پردازش نشد.");
    terminal.finish();
  }
  return {out.str(), err.str()};
}

TEST(StatusLineTest, QuietShowsOnlyWarningsFailuresAndTheStop) {
  const auto loud = drive({});
  const auto quiet = drive({.quiet = true});
  // The direction isolates that drive() puts around the link are not printed.
  EXPECT_NE(loud.out.find("در حال پردازش لینک: https://www.imdb.com/title/tt0000001/\n"), std::string::npos);
  EXPECT_NE(loud.out.find("اطلاعات فیلم دریافت شد"), std::string::npos);
  EXPECT_EQ(quiet.out,
            "⚠️ Paper Harbor ناقص ذخیره شد؛ دریافت نشد: پوستر.\n"
            "❌ هیچ پوشه‌ای ساخته نشد.\n"
            "⏹ اجرا به درخواست کاربر متوقف شد؛ 1 لینک پردازش نشد.\n")
      << "the failure's log copy is not printed twice";
  EXPECT_EQ(quiet.err, loud.err);
  EXPECT_EQ(quiet.err, "== خطا در پردازش فیلم ==\nخطا در پردازش فیلم x:\nبد\n");
}

// Without a terminal the lines are all there is; with one the status line
// is erased before each line and at the end.
TEST(StatusLineTest, StatusLineOnlyWhenAskedAndGoneAtTheEnd) {
  const auto plain = drive({});
  for (const auto& text : {plain.out, plain.err}) {
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_EQ(text.find("\x1b["), std::string::npos);
  }
  const auto status = drive({.status_links = 3, .columns = [] { return 60; }});
  EXPECT_EQ(status.out, plain.out) << "the status line stays on standard error";
  EXPECT_EQ(status.err.find("\r\x1b[K\r\x1b[K"), std::string::npos) << "erased once per line shown";
}

}  // namespace
}  // namespace vidorel::cli
