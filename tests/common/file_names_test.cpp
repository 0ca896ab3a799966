/*
 * Pins down, table by table, how text turns into a file name: first the cleaning of whole names
 * and of parts, then the cutting to a limit, then the poster, composite and trailer names that
 * must obey both. The last test writes such names to disk. Lengths are bytes of UTF-8, not
 * characters, so Persian text and emoji reach a limit sooner. Rows that expect their input back
 * guard ordinary titles against a rule that grows too wide.
 */
#include "common/file_names.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/atomic_file.h"
#include "common/paths.h"
#include "common/text.h"
#include "temp_dir.h"

namespace vidorel::common {
namespace {

namespace fs = std::filesystem;

// Every name we write: what would show it otherwise or open a device on
// Windows is made safe, an ordinary name stays as it is.
TEST(FileNamesTest, NamesAreSafeOnEverySystem) {
  struct Case {
    const char* what;
    std::string name;
    std::string expected;
  };
  // A device word counts when it is all that stands before the first dot, blanks aside: "PRN
  // .txt" gets its "_" after PRN, "Con Air (1997)" gets none.
  const Case cases[] = {
      {"right-to-left override", "\u202Eevil.txt", "evil.txt"},
      {"every direction mark",
       "a\u061Cb\u200Ec\u200Fd\u202Ae\u202Bf\u202Cg\u202Dh\u202Ei\u2066j\u2067k\u2068l\u2069m",
       "abcdefghijklm"},
      {"C1 controls", "next\u0080line\u0085 \u009Fend", "nextline end"},
      {"the nine characters and C0 controls", "a<b>c:d\"e/f\\g|h?i*j\tk\x7F", "abcdefghijk"},
      {"device name before the first dot", "aux.txt - بندر (2011) ⭐7.0 - [] - زیرنویس",
       "aux_.txt - بندر (2011) ⭐7.0 - [] - زیرنویس"},
      {"device name alone", "Con", "Con_"},
      {"device names in any case", "nUl.tar.gz", "nUl_.tar.gz"},
      {"numbered devices", "COM1.log", "COM1_.log"},
      {"the last numbered device", "lpt9", "lpt9_"},
      {"superscript digits count too", "com\u00B9.txt", "com\u00B9_.txt"},
      {"blanks before the dot hide no device", "PRN  .txt", "PRN_  .txt"},
      {"a device name after its dots or blanks", "Con.", "Con_"},
      {"no device: COM0", "COM0.txt", "COM0.txt"},
      {"no device: longer word", "Console.txt", "Console.txt"},
      {"no device: later in the name", "The Con.mkv", "The Con.mkv"},
      {"no device: joined to more", "Con Air (1997)", "Con Air (1997)"},
      {"trailing dot and blank", "name. ", "name"},
      {"trailing dots and blanks in turn", "name . . ..", "name"},
      {"trailing no-break space", "name\u00A0", "name"},
      {"only dots", "...", ""},
      {"Persian joiners stay", "فیلم\u200Cها", "فیلم\u200Cها"},
      {"joiner in an emoji stays", "👨\u200D💻 کد", "👨\u200D💻 کد"},
      {"an ordinary title", "Heat - مخمصه (1995) ⭐7.9 - [اکشن, جنایی] - زیرنویس",
       "Heat - مخمصه (1995) ⭐7.9 - [اکشن, جنایی] - زیرنویس"},
      {"leading blanks and inner dots stay", "  Mr. Nobody...(2009)", "  Mr. Nobody...(2009)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(safe_file_name(c.name), c.expected);
    // A second pass must change nothing, so a name already made safe can go through again: "Con_"
    // is no device and stays.
    EXPECT_EQ(safe_file_name(safe_file_name(c.name)), c.expected) << "made safe twice";
  }
  // The "_" never takes a name past the limit it fitted.
  const std::string full = "aux." + std::string(MAX_NAME_BYTES - 4, 'a');
  const std::string safe = safe_file_name(full);
  EXPECT_EQ(safe.size(), MAX_NAME_BYTES);
  EXPECT_EQ(safe.rfind("aux_.aaa", 0), 0u);
}

// Parts of names lose the hidden characters only: blanks, dots and device
// words stay for the whole name to judge.
TEST(FileNamesTest, NamePartsLoseOnlyHiddenCharacters) {
  // safe_file_name turns "Con." into "Con_"; here the dot and the blank stay, since more text may
  // follow a part.
  EXPECT_EQ(clean_name_text("\u202BCon. "), "Con. ");
  EXPECT_EQ(clean_name_text("a:\u0085b\u200Cc"), "ab\u200Cc");
}

TEST(FileNamesTest, CutsOnlyBetweenWholeCharacters) {
  struct Case {
    const char* what;
    std::string text;
    std::size_t max_bytes;
    std::string expected;
  };
  // The limit may fall inside something that must not be split. In the accented row the e ends at
  // byte 3 but its accent needs 5, so at 4 both go. Behind x and one flag of 8 bytes, 13 leaves
  // room for half of the next flag, which is dropped. The joiner after بی ends exactly at byte 7
  // and is still taken off.
  const Case cases[] = {
      {"fits", "abc", 3, "abc"},
      {"ASCII", "abcdef", 4, "abcd"},
      {"two-byte letters", "فیلم", 5, "فی"},  // never half of ل
      {"three-byte star", "a⭐b", 3, "a"},
      {"four-byte emoji", "a🎬", 4, "a"},
      {"combining accent stays with its letter", "Ame\u0301lie", 4, "Am"},
      {"Arabic vowel sign stays with its letter", "ab\u0645\u064e", 4, "ab"},
      {"no joiner left at the end", "بی\u200cنام", 7, "بی"},
      {"blanks at the cut go", "one two  three", 9, "one two"},
      {"no-break space at the cut goes", "one\u00a0two", 5, "one"},
      {"a blank before the cut stays when nothing is cut", "one ", 4, "one "},
      {"emoji sequence kept whole", "a👨\u200d💻", 8, "a"},
      {"skin tone stays with its hand", "x👍\U0001F3FD", 6, "x"},
      {"variation selector stays", "x❤\uFE0F", 4, "x"},
      {"flag halves stay together", "x🇮🇷🇫🇷", 13, "x🇮🇷"},
      {"nothing fits", "فیلم", 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string cut = cut_to_bytes(c.text, c.max_bytes);
    EXPECT_EQ(cut, c.expected);
    EXPECT_LE(cut.size(), c.max_bytes);
    EXPECT_TRUE(is_valid_utf8(cut));
  }
}

TEST(FileNamesTest, TheTailStaysWhole) {
  struct Case {
    std::string head, tail;
    std::size_t limit;
    std::string expected;
  };
  // The tail is paid for first: 255 less the 4 bytes of " (2)" leaves 251 for the head. A tail
  // longer than the whole limit is cut instead: 20 less the 5 of "short" leaves 15 t's.
  const Case cases[] = {
      {"Heat", " (1995)", 255, "Heat (1995)"},
      {std::string(300, 'a'), " (2)", 255, std::string(251, 'a') + " (2)"},
      {std::string(300, 'a'), "_1.jpg", 20, std::string(14, 'a') + "_1.jpg"},
      {"short", std::string(30, 't'), 20, "short" + std::string(15, 't')},  // a tail too long is cut too
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(within_name_limit(c.head, c.tail, c.limit), c.expected);
  }
  EXPECT_EQ(within_name_limit(std::string(300, 'x')).size(), MAX_NAME_BYTES);
}

TEST(FileNamesTest, DownloadNamesKeepAShortExtension) {
  // Only a short ending counts as an extension. ".mkv" takes 4 of 255 bytes and leaves 251, while
  // 300 b's after a dot are cut like plain text: 2 + 253.
  const std::pair<std::string, std::string> cases[] = {
      {std::string(300, 'a') + ".mkv", std::string(251, 'a') + ".mkv"},
      {"a." + std::string(300, 'b'), "a." + std::string(253, 'b')},
      {"." + std::string(300, 'c'), "." + std::string(254, 'c')},  // a leading dot is no extension
      {"film.mkv", "film.mkv"},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(within_name_limit_keeping_extension(name), expected);
}

TEST(FileNamesTest, TitleFolderFilesAreNamedAsTheFolderHoldsThem) {
  struct Case {
    std::string name, expected;
  };
  // The names are built right here, and the loop only compares. A .jpg ending is known in any case
  // and kept, while .png and a missing ending get .jpg added. "Con." keeps its dot, because in
  // "Con._1.jpg" it no longer ends the name.
  const Case cases[] = {
      {poster_file_name("Silent: Harbor", 1), "Silent Harbor_1.jpg"},
      {poster_file_name("Silent Harbor", 12), "Silent Harbor_12.jpg"},
      {composite_file_name("Silent Harbor_1.jpg"), "composite_Silent Harbor_1.jpg"},
      {composite_file_name("A_1.JpG"), "composite_A_1.JpG"},
      {composite_file_name("A_1.png"), "composite_A_1.png.jpg"},
      {composite_file_name("A: B?_1"), "composite_A B_1.jpg"},
      {trailer_shortcut_name("بندر: خاموش"), "بندر خاموش - تیزر.url"},
      // Made safe whole: a device name before the first dot, direction marks.
      {poster_file_name("Con.", 1), "Con_._1.jpg"},
      {poster_file_name("\u202Eevil", 2), "evil_2.jpg"},
      {trailer_shortcut_name("aux.txt"), "aux_.txt - تیزر.url"},
      {trailer_shortcut_name("\u2067فانوس\u2069"), "فانوس - تیزر.url"},
      {composite_file_name("A\u200F_1.jpg"), "composite_A_1.jpg"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.name, c.expected);
}

// A title of 320 bytes names files that can be written beside their
// temporaries, each keeping the end that tells it apart.
TEST(FileNamesTest, LongTitlesGiveFilesThatCanBeWritten) {
  // Each round adds 18 bytes, so the loop stops at 324 after 18 rounds.
  std::string persian;
  while (persian.size() < 320) persian += "بی\u200cپایان ";
  const std::string english(320, 'S');
  const std::string poster = poster_file_name(english, 1);
  struct Case {
    std::string name, starts, ends;
  };
  const Case cases[] = {
      {poster, "SSS", "SS_1.jpg"},
      {poster_file_name(english, 10), "SSS", "SS_10.jpg"},
      {composite_file_name(poster), "composite_SSS", "SS_1.jpg"},
      {trailer_shortcut_name(persian), "بی\u200cپایان", " - تیزر.url"},
  };
  test_support::TempDir folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_LE(c.name.size(), MAX_REPLACED_FILE_NAME_BYTES);
    EXPECT_GE(c.name.size(), MAX_REPLACED_FILE_NAME_BYTES - 10);
    EXPECT_TRUE(is_valid_utf8(c.name));
    EXPECT_EQ(c.name.rfind(c.starts, 0), 0u);
    // Must stop the test when it fails: the subtraction below would wrap and substr would throw.
    ASSERT_GE(c.name.size(), c.ends.size());
    EXPECT_EQ(c.name.substr(c.name.size() - c.ends.size()), c.ends);
    // A cut must not leave a blank or a joiner hanging before the " - " of the tail.
    for (const char* cut_left : {"  - ", "\u200c - "}) EXPECT_EQ(c.name.find(cut_left), std::string::npos);
    std::string error;
    EXPECT_TRUE(write_file_atomically(folder.path() / utf8_path(c.name), "x", &error)) << error;
  }
}

}  // namespace
}  // namespace vidorel::common
