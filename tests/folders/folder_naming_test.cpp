/*
 * Checks how folder names are built from titles, seasons and free text, how an IMDb id is pulled
 * out of pasted text, and how an unused path is picked. Most tests loop over a table of rows and
 * compare one function's result. The naming functions only produce text; get_unique_folder_path
 * joins such text to a parent folder and looks at the disk, so its tests work in a TempDir. The
 * last test chains both steps.
 */
#include "folder_naming.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "temp_dir.h"

namespace vidorel::folders {
namespace {

namespace fs = std::filesystem;
using metadata::TitleRecord;

// The id is the first lowercase "tt" directly followed by a digit, plus the digits after it, with
// no word boundary needed. In "ttt42" the first "tt" is followed by another t, so the match starts
// one character later and gives tt42.
TEST(FolderNamingTest, ExtractImdbId) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"https://www.imdb.com/title/tt0111161/?ref_=tt_ov", "tt0111161"},
      {"tt0111161", "tt0111161"},
      {"  tt0111161\n", "tt0111161"},
      {"TT0111161", std::nullopt},
      {"https://www.imdb.com/title/tt/?ref_=tt", std::nullopt},
      {"tt0111161 then tt0068646", "tt0111161"},
      {"https://x/ttt42", "tt42"},
      {"https://x/tt12a3", "tt12"},
      {"att99", "tt99"},
      {"https://m.imdb.com/title/tt۰۱۱۱۱۶۱/", "tt0111161"},  // Persian digits become ASCII
      {"tt٣٤x", "tt34"},                                     // Arabic-Indic
      {"tt０１１１１６１", "tt0111161"},                     // full-width
      {"tt۰1٢３", "tt0123"},                                 // mixed scripts
      {"tt\xe0\xa5\xa7\xe0\xa5\xa8", "tt12"},                // Devanagari
      {"tt\xf0\x9d\x9f\x8e\xf0\x9d\x9f\x97", "tt09"},        // mathematical bold digits
      {"tt", std::nullopt},
      {"", std::nullopt},
      {"فیلم بدون شناسه", std::nullopt},
  };
  for (const auto& [text, id] : cases) {
    EXPECT_EQ(extract_imdb_id_from_url(text), id) << text;
    // An answer kept from the first call may not differ from a fresh one, also when there is no
    // id.
    EXPECT_EQ(extract_imdb_id_from_url(text), id) << text << " (remembered)";
  }
}

// Missing parts leave their brackets behind: no year gives "()", no genres give "[]". The rating
// is rounded to one decimal, so 6.456 becomes 6.5. A title of "*" loses its only character, and
// the two spaces left before "()" are not collapsed.
TEST(FolderNamingTest, TitleFolderName) {
  struct Case {
    Json record;
    const char* mode;
    const char* name;
  };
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
       "ACDC Live -  () ⭐8.0 - [] - زیرنویس"},
  };
  for (const auto& c : cases) EXPECT_EQ(get_title_folder_name(TitleRecord(c.record), c.mode), c.name);
}

TEST(FolderNamingTest, CustomFolderName) {
  EXPECT_EQ(get_custom_folder_name("  My Films: Vol 1 \t"), "My Films Vol 1");
  EXPECT_EQ(get_custom_folder_name(" کالکشن من "), "کالکشن من");
  // Input with nothing but whitespace gives an empty optional, so callers must check before
  // dereferencing.
  EXPECT_FALSE(get_custom_folder_name(" \t\n"));
  EXPECT_FALSE(get_custom_folder_name(""));
}

// Mode is matched exactly here, while get_title_folder_name also accepts "DUB": an unknown mode
// leaves its slot empty, hence the two spaces in "Dark  S01". The season is padded to at least two
// digits, and 123 stays whole.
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
  };
  for (const auto& c : cases) EXPECT_EQ(get_season_folder_name(c.title, c.mode, c.season), c.name);
}

// Letter case is ignored, but nothing is trimmed and a prefix is not enough: " dub" and "dubbed"
// fall back to the subtitle word, as does no value.
TEST(FolderNamingTest, DubSubHumanName) {
  const std::pair<std::optional<std::string_view>, const char*> cases[] = {
      {"dub", "دوبله"}, {"DUB", "دوبله"},          {"Dub", "دوبله"},    {"sub", "زیرنویس"},
      {"", "زیرنویس"},  {std::nullopt, "زیرنویس"}, {" dub", "زیرنویس"}, {"dubbed", "زیرنویس"},
  };
  for (const auto& [value, human] : cases) EXPECT_EQ(get_dubsub_human(value), human);
}

// Numbering starts at 2 and the lowest free number wins: with "X" and "X (3)" present, the gap "X
// (2)" is used.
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
    // Each case needs its own folder, as leftovers from an earlier one would count as taken and
    // shift the numbers.
    test_support::TempDir save;
    for (const auto& folder : c.folders) fs::create_directory(save / folder);
    for (const auto& file : c.files) test_support::write_text(save / file, "");
    const auto result = get_unique_folder_path(save.path(), c.name);
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(result.path, save / c.expected);
    EXPECT_FALSE(fs::exists(result.path));  // it only looks
  }
}

TEST(FolderNamingTest, DanglingLinkCountsAsTakenAndMissingParentIsFree) {
  test_support::TempDir save;
  std::error_code ec;
  // fs::exists follows links and reports false when the target is missing, so a check built on it
  // alone would call X free. The error_code overload does not throw, so a system that refuses
  // links skips just this half.
  fs::create_symlink(save / "nowhere", save / "X", ec);  // needs a privilege on Windows
  if (!ec) {
    EXPECT_EQ(get_unique_folder_path(save.path(), "X").path, save / "X (2)");
  }
  EXPECT_EQ(get_unique_folder_path(save / "new", "X").path, save / "new" / "X");
}

// File systems take names of at most 255 bytes; a taken name whose numbered
// form is longer must not come back as the answer.
TEST(FolderNamingTest, ATakenNameIsNeverHandedOutAgain) {
  // The suffix grows with the number: " (2)" adds 4 bytes, " (10)" adds 5. A 251-byte name
  // therefore still fits at " (9)" with 255 bytes and fails at the next number.
  struct Case {
    std::size_t length;
    int numbers_taken;     // "name (2)" ... "name (n)" exist too
    std::string expected;  // the numbered suffix, or "" for a refusal
  };
  const Case cases[] = {
      {253, 0, ""},       // "(2)" makes 257 bytes
      {249, 0, " (2)"},   // 253 bytes: fits
      {251, 9, ""},       // "(10)" makes 256 bytes
      {250, 9, " (10)"},  // 255 bytes: fits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    test_support::TempDir save;
    const std::string name(c.length, 'n');
    ASSERT_TRUE(fs::create_directory(save / name));
    for (int k = 2; k <= c.numbers_taken; ++k)
      ASSERT_TRUE(fs::create_directory(save / (name + " (" + std::to_string(k) + ")")));
    const auto result = get_unique_folder_path(save.path(), name);
    if (c.expected.empty()) {
      EXPECT_FALSE(result.ok()) << common::path_utf8(result.path);
      EXPECT_TRUE(result.path.empty());
      EXPECT_NE(result.error.find("از قبل وجود دارد"), std::string::npos) << result.error;
      EXPECT_NE(result.error.find("نام شماره\u200cداری"), std::string::npos) << result.error;
    } else {
      ASSERT_TRUE(result.ok()) << result.error;
      EXPECT_EQ(result.path, save / (name + c.expected));
    }
  }
}

TEST(FolderNamingTest, NamesThatWouldLeaveTheSaveFolderAreRefused) {
  test_support::TempDir save;
  // Names of only dots and spaces, names with a slash or backslash and names with a NUL are
  // refused. Removing separators can itself produce ".." from "/..", so the check must see the
  // final name. The explicit length 8 keeps the NUL and the text after it.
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
    EXPECT_TRUE(result.path.empty());
  }
  // Titles made of dots still give a name inside the save folder.
  const TitleRecord dots(Json{{"title_en", ".."}, {"title_fa", "/.."}, {"genres", {"../.."}}});
  const auto result = get_unique_folder_path(save.path(), get_title_folder_name(dots, "sub"));
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.path.parent_path(), save.path());
  // "../.." without its slash is "....", and the fixed text around the parts keeps the whole name
  // from being only dots.
  EXPECT_EQ(common::path_utf8(result.path.filename()), ".. - .. () ⭐0.0 - [....] - زیرنویس");
}

}  // namespace
}  // namespace vidorel::folders
