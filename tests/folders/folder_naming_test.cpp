/*
 * Tables of inputs and exact results pin down how an IMDb id is picked out of text, how records,
 * seasons and custom titles become folder names, and how a free path is found for such a name.
 * Names are made first, by calls that return plain text; get_unique_folder_path then takes that
 * text with a save folder and answers with a path the caller still has to create. The path tests
 * therefore work in real temporary folders, and the tests for long names create what they were
 * given, so the file system itself confirms the fit. The limit counts UTF-8 bytes, not letters,
 * and a Persian letter takes two.
 */
#include "folders/folder_naming.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/atomic_file.h"
#include "common/file_names.h"
#include "common/text.h"
#include "temp_dir.h"

namespace vidorel::folders {
namespace {

namespace fs = std::filesystem;
using metadata::TitleRecord;

// An id is a lower-case "tt" with 7 to 10 digits that does not start inside a word or number.
// Digits of other scripts count and come back as ASCII, so the result can be compared and put into
// a link. With several candidates, an id inside an IMDb link beats a bare one even when the bare
// one comes first; among bare ids the first valid one wins.
TEST(FolderNamingTest, ExtractImdbId) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"https://www.imdb.com/title/tt0111161/?ref_=tt_ov", "tt0111161"},
      {"tt0111161", "tt0111161"},  // a bare id
      {"  tt0111161\n", "tt0111161"},
      {"TT0111161", std::nullopt},
      {"https://www.imdb.com/title/tt/?ref_=tt", std::nullopt},
      {"tt0111161 then tt0068646", "tt0111161"},
      {"Scott2 recommended https://www.imdb.com/title/tt0137523/", "tt0137523"},
      {"list tt0111161: https://www.imdb.com/title/tt0137523/", "tt0137523"},  // the link's own id wins
      {"https://www.imdb.com/title/tt0137523/ and tt0111161", "tt0137523"},
      {"att99", std::nullopt},
      {"att0137523", std::nullopt},       // inside a word
      {"9tt0137523", std::nullopt},       // inside a number
      {"\u0641tt0137523", std::nullopt},  // after a Persian letter
      {"tt123456", std::nullopt},         // 6 digits
      {"tt1234567", "tt1234567"},         // 7
      {"tt1234567890", "tt1234567890"},   // 10
      {"tt12345678901", std::nullopt},    // 11: no id, not a cut one
      {"tt12345678901 tt0111161", "tt0111161"},
      {"https://x/ttt0111161", std::nullopt},
      {"https://x/tt0111161a3", "tt0111161"},
      {"(tt0111161)", "tt0111161"},
      {"https://m.imdb.com/title/tt۰۱۱۱۱۶۱/", "tt0111161"},  // Persian digits become ASCII
      {"tt٠١٣٧٥٢٣x", "tt0137523"},                           // Arabic-Indic
      {"tt０１１１１６１", "tt0111161"},                     // full-width
      {"tt۰1٢３4567", "tt01234567"},                         // mixed scripts
      {"tt۱۲۳۴۵۶", std::nullopt},                            // 6 Persian digits
      {"tt\xe0\xa5\xa7\xe0\xa5\xa8\xe0\xa5\xa9\xe0\xa5\xaa\xe0\xa5\xab\xe0\xa5\xac\xe0\xa5\xad",
       "tt1234567"},  // Devanagari
      {"tt", std::nullopt},
      {"", std::nullopt},
      {"فیلم بدون شناسه", std::nullopt},
  };
  // Asking twice with the same text checks that an answer kept from the first call, nullopt
  // included, equals the first one.
  for (const auto& [text, id] : cases) {
    EXPECT_EQ(extract_imdb_id_from_url(text), id) << text;
    EXPECT_EQ(extract_imdb_id_from_url(text), id) << text << " (remembered)";
  }
}

// The expected layout is "English - Persian (year) ⭐rating - [genres] - mode". Brackets stay when
// their content is missing, giving "()" and "[]", while an unusable Persian title takes its " - "
// away with it. The rating has one decimal: 6.456 gives 6.5, 8 gives 8.0 and no rating gives 0.0.
TEST(FolderNamingTest, TitleFolderName) {
  struct Case {
    // Rows may leave out keys on purpose: a record without year, rating or genres must still yield
    // a complete name.
    Json record;
    const char* mode;
    const char* name;
  };
  // In the row with "AC/DC: Live?", the slash, colon and question mark are dropped without a
  // replacement, leaving "ACDC Live", and the title "*" leaves nothing to show. A title_fa counts
  // as Persian as soon as it holds some Persian text, so "Iron Crown تاج" is kept whole although
  // it repeats the English title.
  const Case cases[] = {
      {{{"title_en", "Heat"},
        {"title_fa", "مخمصه"},
        {"release_year", "1995"},
        {"rating", 7.9},
        {"genres", {"اکشن", "جنایی"}}},
       "sub",
       "Heat - مخمصه (1995) ⭐7.9 - [اکشن, جنایی] - زیرنویس"},
      {{{"title_en", "Nameless"},
        {"title_fa", "بی\u200cنام"},
        {"release_year", ""},
        {"rating", 0},
        {"genres", Json::array()}},
       "dub",
       "Nameless - بی\u200cنام () ⭐0.0 - [] - دوبله"},
      {{{"title_en", "Mission: Impossible"},
        {"title_fa", "ماموریت: غیرممکن"},
        {"release_year", "1996"},
        {"rating", 6.456},
        {"genres", {"علمی\u200cتخیلی"}}},
       "DUB",
       "Mission Impossible - ماموریت غیرممکن (1996) ⭐6.5 - [علمی\u200cتخیلی] - دوبله"},
      {{{"title_en", "AC/DC: Live?"}, {"title_fa", "*"}, {"rating", 8}},
       "sub",
       "ACDC Live () ⭐8.0 - [] - زیرنویس"},
      // No Persian title: blank, the English one again, or in another script.
      {{{"title_en", "Iron Crown"},
        {"title_fa", ""},
        {"release_year", "2011"},
        {"rating", 8.4},
        {"genres", {"درام"}}},
       "sub",
       "Iron Crown (2011) ⭐8.4 - [درام] - زیرنویس"},
      {{{"title_en", "Iron Crown"}, {"title_fa", " \u00a0\t"}, {"release_year", "2011"}, {"rating", 8.4}},
       "dub",
       "Iron Crown (2011) ⭐8.4 - [] - دوبله"},
      {{{"title_en", "Iron Crown"}, {"title_fa", " Iron Crown "}, {"release_year", "2011"}, {"rating", 8.4}},
       "sub",
       "Iron Crown (2011) ⭐8.4 - [] - زیرنویس"},
      {{{"title_en", "Amélie"},
        {"title_fa", "Le Fabuleux Destin d'Amélie Poulain"},
        {"release_year", "2001"}},
       "sub",
       "Amélie (2001) ⭐0.0 - [] - زیرنویس"},
      {{{"title_en", "Spirited Away"}, {"title_fa", "千と千尋の神隠し"}, {"release_year", "2001"}},
       "sub",
       "Spirited Away (2001) ⭐0.0 - [] - زیرنویس"},
      {{{"title_en", "Iron Crown"}, {"title_fa", "Iron Crown تاج"}, {"release_year", "2011"}},
       "sub",
       "Iron Crown - Iron Crown تاج (2011) ⭐0.0 - [] - زیرنویس"},
      // Made safe whole: direction marks and C1 controls go, joiners stay, a
      // Windows device name before the first dot gets "_".
      {{{"title_en", "\u202Eevil\u2066"},
        {"title_fa", "\u200Fنگهبان\u200Cها\u0085"},
        {"release_year", "2011"},
        {"genres", {"\u202Bدرام"}}},
       "sub",
       "evil - نگهبان\u200Cها (2011) ⭐0.0 - [درام] - زیرنویس"},
      {{{"title_en", "aux.txt"}, {"title_fa", "فانوس"}, {"release_year", "2011"}, {"rating", 7}},
       "sub",
       "aux_.txt - فانوس (2011) ⭐7.0 - [] - زیرنویس"},
      {{{"title_en", "Con Air"}, {"title_fa", "هواپیمای محکومین"}, {"release_year", "1997"}},
       "sub",
       "Con Air - هواپیمای محکومین (1997) ⭐0.0 - [] - زیرنویس"},
  };
  // The mode "DUB" still gives the dubbed label here, because the title name ignores letter case;
  // get_season_folder_name does not.
  for (const auto& c : cases) EXPECT_EQ(get_title_folder_name(TitleRecord(c.record), c.mode), c.name);
}

// Blank input gives no name at all, which the caller must tell apart from a usable one. Otherwise
// blanks at the ends and a closing dot go, and inner spaces stay.
TEST(FolderNamingTest, CustomFolderName) {
  EXPECT_EQ(get_custom_folder_name("  My Films: Vol 1 \t"), "My Films Vol 1");
  EXPECT_EQ(get_custom_folder_name(" کالکشن من "), "کالکشن من");
  EXPECT_FALSE(get_custom_folder_name(" \t\n"));
  EXPECT_FALSE(get_custom_folder_name(""));
  EXPECT_EQ(get_custom_folder_name("name. "), "name");
  EXPECT_EQ(get_custom_folder_name("Con"), "Con_");
  // Only the direction mark is dropped. The joiner U+200C is part of Persian spelling, so it
  // survives even at the end.
  EXPECT_EQ(get_custom_folder_name("\u202Eevil\u200C"), "evil\u200C");
  // The numbered form cleans its base itself: the mark before "films" is gone although no other
  // call made the text safe first.
  EXPECT_EQ(get_numbered_folder_name("\u202Efilms", 2), "films (2)");
}

// The season is padded to at least two digits and not cut above that: 1 gives S01, 123 gives S123.
// The mode must be exactly "sub" or "dub"; with anything else the label is empty but both blanks
// around it remain, hence the two spaces in "Dark  S01". In "Con." the underscore goes before the
// dot, as Windows takes the part before the first dot as the device name.
TEST(FolderNamingTest, SeasonFolderName) {
  struct Case {
    const char* title;
    const char* mode;
    int season;
    const char* name;
  };
  const Case cases[] = {
      {"Dark", "sub", 1, "Dark Sub S01"},
      {"Dark", "dub", 7, "Dark Dub S07"},
      {"Dark", "sub", 12, "Dark Sub S12"},
      {"Dark", "sub", 123, "Dark Sub S123"},
      {"Dark", "DUB", 1, "Dark  S01"},
      {"Dark", "", 2, "Dark  S02"},
      {"AC/DC", "sub", 3, "ACDC Sub S03"},
      {"تاریکی", "dub", 10, "تاریکی Dub S10"},
      {"Tab\tNew\nLine", "dub", 1, "TabNewLine Dub S01"},  // control characters go too
      {"\u202Eevil", "sub", 1, "evil Sub S01"},
      {"Con.", "sub", 1, "Con_. Sub S01"},
  };
  for (const auto& c : cases) EXPECT_EQ(get_season_folder_name(c.title, c.mode, c.season), c.name);
}

// Only the whole word "dub", in either letter case, means dubbed. Everything else, a missing
// value, " dub" with its blank and "dubbed" included, falls back to the subtitle label, so there
// is no error result to handle.
TEST(FolderNamingTest, DubSubHumanName) {
  const std::pair<std::optional<std::string_view>, const char*> cases[] = {
      {"dub", "دوبله"}, {"DUB", "دوبله"},          {"Dub", "دوبله"},    {"sub", "زیرنویس"},
      {"", "زیرنویس"},  {std::nullopt, "زیرنویس"}, {" dub", "زیرنویس"}, {"dubbed", "زیرنویس"},
  };
  for (const auto& [value, human] : cases) EXPECT_EQ(get_dubsub_human(value), human);
}

// The plain name is preferred, then the lowest free number from 2 up. Gaps are filled: with "X"
// and "X (3)" taken the answer is "X (2)", and with only "X (2)" taken it is plain "X".
TEST(FolderNamingTest, UniquePathNumbersTakenNames) {
  struct Case {
    const char* name;
    std::vector<std::string> folders;
    std::vector<std::string> files;
    std::string expected;
  };
  const Case cases[] = {
      {"X", {}, {}, "X"},
      {"X", {"X"}, {}, "X (2)"},
      {"X", {"X", "X (2)"}, {}, "X (3)"},
      {"X", {}, {"X"}, "X (2)"},  // a file counts as taken
      {"X", {"X", "X (3)"}, {}, "X (2)"},
      {"X", {"X (2)"}, {}, "X"},
      {"فیلم\u200cها 🎬", {"فیلم\u200cها 🎬"}, {}, "فیلم\u200cها 🎬 (2)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    // Each row gets its own folder, since names left by an earlier row would count as taken and
    // shift the numbers.
    test_support::TempDir save;
    for (const auto& folder : c.folders) fs::create_directory(save / folder);
    for (const auto& file : c.files) test_support::write_text(save / file, "");
    const auto result = get_unique_folder_path(save.path(), c.name);
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(result.path, save / c.expected);
    // Nothing is reserved by the lookup, so a second lookup before the folder is created would
    // give the same path again.
    EXPECT_FALSE(fs::exists(result.path));  // it only looks
  }
}

TEST(FolderNamingTest, DanglingLinkCountsAsTakenAndMissingParentIsFree) {
  test_support::TempDir save;
  std::error_code ec;
  // The link's target does not exist. A check that follows links, as fs::exists does, would report
  // "X" as free, yet a folder could not be created under that name.
  fs::create_symlink(save / "nowhere", save / "X", ec);  // needs a privilege on Windows
  // Where links may not be made, this part is skipped rather than failed.
  if (!ec) {
    EXPECT_EQ(get_unique_folder_path(save.path(), "X").path, save / "X (2)");
  }
  // With no parent folder there is nothing to collide with, so the plain name comes back.
  EXPECT_EQ(get_unique_folder_path(save / "new", "X").path, save / "new" / "X");
}

// File systems take names of at most 255 bytes: a numbered name shortens the
// taken one so that its number still fits.
TEST(FolderNamingTest, NumberedNamesOfLongTakenNamesFit) {
  struct Case {
    std::size_t length;
    int numbers_taken;  // numbered names 2 ... n exist too
    std::size_t kept;   // bytes of the taken name in the answer
    int number;
  };
  // The number " (2)" takes 4 bytes, so a taken name keeps at most 255 - 4 = 251. A name of 253
  // bytes would give 257 and loses two; one of 255 loses four. In the last row 2 to 9 are taken
  // too, so " (10)" needs 5 bytes and 250 remain.
  const Case cases[] = {
      {249, 0, 249, 2},                     // 253 bytes: fits whole
      {251, 0, 251, 2},                     // 255 bytes
      {253, 0, 251, 2},                     // 257 bytes: cut by two
      {255, 0, 251, 2}, {251, 9, 250, 10},  // "(10)" takes one byte more
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    test_support::TempDir save;
    // ASCII letters make one byte per character, so the lengths in the table are byte counts.
    const std::string name(c.length, 'n');
    ASSERT_TRUE(fs::create_directory(save / name));
    // Numbering starts at 2 because the plain name stands for the first folder; with numbers_taken
    // at 0 the loop does nothing.
    for (int k = 2; k <= c.numbers_taken; ++k)
      ASSERT_TRUE(fs::create_directory(save / get_numbered_folder_name(name, k)));
    const auto result = get_unique_folder_path(save.path(), name);
    ASSERT_TRUE(result.ok()) << result.error;
    const std::string expected = name.substr(0, c.kept) + " (" + std::to_string(c.number) + ")";
    EXPECT_EQ(result.path, save / expected);
    // Creating the folder shows that the file system accepts the length, which comparing strings
    // alone would not.
    EXPECT_TRUE(fs::create_directory(result.path));
  }
}

// A title longer than any file system takes still names its folder, season
// folders, posters and trailer shortcut: the titles are cut, what tells the
// names apart stays whole.
TEST(FolderNamingTest, LongTitlesAreCutToFit) {
  std::string title_en;  // 320 bytes
  while (title_en.size() < 320) title_en += "The Endless ";
  // Cutting at a byte count is fine here because the text is ASCII. The Persian title below is
  // left at whole repeats, as a cut could split a two-byte letter.
  title_en.resize(320);
  std::string title_fa;  // 322 bytes of two-byte letters with joiners
  while (title_fa.size() < 320) title_fa += "بی\u200cپایان ";
  const Json genres = {"اکشن", "جنایی"};
  // This part must survive in full whatever the titles do. It takes 56 bytes, so the two titles
  // and the separator between them share what is left of the limit.
  const std::string tail = " (1995) ⭐7.9 - [اکشن, جنایی] - زیرنویس";
  struct Case {
    std::string title_en, title_fa;
    // Left empty where the beginning is not checked: comparing zero characters passes.
    std::string starts;  // the name begins so
  };
  const Case cases[] = {
      {title_en, "مخمصه", ""},
      {"Heat", title_fa, "Heat - بی"},
      {title_en, title_fa, "The Endless"},
      {title_en, "", "The Endless"},
  };
  // One folder serves all rows. That works because each row's titles make a different name; an
  // equal one would already be taken and would break the check for " (2)" below.
  test_support::TempDir save;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title_fa.substr(0, 10));
    const TitleRecord record(Json{{"title_en", c.title_en},
                                  {"title_fa", c.title_fa},
                                  {"release_year", "1995"},
                                  {"rating", 7.9},
                                  {"genres", genres}});
    const std::string name = get_title_folder_name(record, "sub");
    EXPECT_LE(name.size(), common::MAX_NAME_BYTES);
    // A cut must fall between whole letters, and blanks or joiners left at its edge go as well, so
    // a few bytes under the limit may stay unused.
    EXPECT_GE(name.size(), common::MAX_NAME_BYTES - 8);  // cut, not emptied
    EXPECT_TRUE(common::is_valid_utf8(name));
    EXPECT_EQ(name.substr(0, c.starts.size()), c.starts);
    ASSERT_GE(name.size(), tail.size());
    EXPECT_EQ(name.substr(name.size() - tail.size()), tail);
    // The title has joiners only between letters, so one right behind a blank could only be a
    // leftover of cutting.
    EXPECT_EQ(name.find(" \u200c"), std::string::npos);
    // The tail starts with its own blank, so a title cut just after a word must lose the blank it
    // ended with.
    EXPECT_EQ(name.find("  ("), std::string::npos);  // no blank left at the cut
    if (c.title_fa == "مخمصه") {
      // With one long and one short title, the whole cut comes out of the long one.
      EXPECT_NE(name.find(" - مخمصه (1995)"), std::string::npos) << "the short title stays whole";
    } else if (!c.title_fa.empty()) {
      EXPECT_NE(name.find(" - بی"), std::string::npos) << "both long titles keep a share";
    }

    const auto unique = get_unique_folder_path(save.path(), name);
    ASSERT_TRUE(unique.ok()) << unique.error;
    // The folder has to exist before the files below are written into it, and it makes the name
    // taken for the numbered lookup that follows.
    ASSERT_TRUE(fs::create_directory(unique.path));
    // Written as the build writes them: replaced whole through a temporary.
    for (const auto& file :
         {common::poster_file_name(c.title_en, 1), common::poster_file_name(c.title_en, 12),
          common::composite_file_name(common::poster_file_name(c.title_en, 1)),
          common::trailer_shortcut_name(c.title_fa.empty() ? title_fa : c.title_fa)}) {
      EXPECT_LE(file.size(), common::MAX_NAME_BYTES) << file;
      EXPECT_TRUE(common::is_valid_utf8(file));
      std::string error;
      // The file names are close to the limit as well, so success shows that the temporary could
      // be made beside them too.
      EXPECT_TRUE(common::write_file_atomically(unique.path / common::utf8_path(file), "x", &error)) << error;
    }
    const std::string season = get_season_folder_name(c.title_en, "dub", 3);
    EXPECT_LE(season.size(), common::MAX_NAME_BYTES);
    EXPECT_TRUE(fs::create_directory(unique.path / common::utf8_path(season)));
    // Taken: the numbered name fits too.
    const auto numbered = get_unique_folder_path(save.path(), name);
    ASSERT_TRUE(numbered.ok()) << numbered.error;
    const std::string numbered_name = common::path_utf8(numbered.path.filename());
    EXPECT_LE(numbered_name.size(), common::MAX_NAME_BYTES);
    // A name that fills all 255 bytes gives up four of them, here two Persian letters of its end,
    // to make room for the number.
    EXPECT_EQ(numbered_name.substr(numbered_name.size() - 4), " (2)");
    EXPECT_TRUE(fs::create_directory(numbered.path));
  }
  // The suffix " Sub S01" takes 8 bytes, which leaves 255 - 8 = 247 for the title. That is 20
  // repeats of 12 bytes plus "The End", so the cut falls on a letter and no blank has to be
  // trimmed.
  EXPECT_EQ(get_season_folder_name(title_en, "sub", 1), title_en.substr(0, 247) + " Sub S01");
  const auto custom = get_custom_folder_name(" " + title_fa + " ");
  // Must stop the test on failure, as the lines below dereference the result.
  ASSERT_TRUE(custom);
  EXPECT_LE(custom->size(), common::MAX_NAME_BYTES);
  EXPECT_TRUE(fs::create_directory(save / *custom));
}

TEST(FolderNamingTest, NamesThatWouldLeaveTheSaveFolderAreRefused) {
  test_support::TempDir save;
  // Besides the plain parent and current folder, names of only dots and blanks are listed because
  // Windows ignores dots and blanks at the end of a name. The sanitized rows show that removing
  // separators is not enough: what remains of "/.." is still dots. The last entry passes its
  // length, 3 + 1 + 4 = 8, since a string built from the literal alone would end at the NUL.
  const std::string refused[] = {"",
                                 ".",
                                 "..",
                                 "...",
                                 ". .",
                                 ".. ",
                                 " ",
                                 common::sanitize_filename("/.."),
                                 common::sanitize_filename("\\..\\"),
                                 *get_custom_folder_name("  ..  "),
                                 "a/b",
                                 "..\\up",
                                 std::string("nul\0byte", 8)};
  for (const auto& name : refused) {
    const auto result = get_unique_folder_path(save.path(), name);
    EXPECT_FALSE(result.ok()) << name;
    EXPECT_NE(result.error.find("نام پوشه معتبر نیست"), std::string::npos);
    // A refusal leaves the path empty, so a caller that skips ok() does not get a half-built path.
    EXPECT_TRUE(result.path.empty());
  }
  // Titles made of dots still give a name inside the save folder.
  const TitleRecord dots(Json{{"title_en", ".."}, {"title_fa", "/.."}, {"genres", {"../.."}}});
  const auto result = get_unique_folder_path(save.path(), get_title_folder_name(dots, "sub"));
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.path.parent_path(), save.path());
  EXPECT_EQ(common::path_utf8(result.path.filename()), ".. () ⭐0.0 - [....] - زیرنویس");
}

}  // namespace
}  // namespace vidorel::folders
