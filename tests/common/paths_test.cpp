/*
 * Checks that titles become usable file names and that UTF-8 text survives the way into a path and
 * back. Cleaning only deletes characters; it neither replaces them nor trims what is left. The
 * last test creates a real file and reads its name from the folder.
 */
#include "common/paths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <utility>

#include "temp_dir.h"

namespace vidorel::common {
namespace {

TEST(PathsTest, SanitizeDeletesTheNineCharactersAndControls) {
  // The NUL case gives its length, 3 + 1 + 4 = 8, because a plain literal would end at the NUL.
  const std::pair<std::string, std::string> cases[] = {
      {"Mission: Impossible", "Mission Impossible"},
      {"AC/DC", "ACDC"},
      {"a<b>c:d\"e/f\\g|h?i*j", "abcdefghij"},
      {"  blanks and dots... ", "  blanks and dots... "},
      {"فیلم\u200cها 🎬 👨\u200d💻", "فیلم\u200cها 🎬 👨\u200d💻"},
      {"full width ＜＞：", "full width ＜＞："},
      {"", ""},
      {"/..", ".."},
      {"Tab\tNew\nLine", "TabNewLine"},
      {"carriage\r return\x1b[31m", "carriage return[31m"},
      {std::string("nul\0byte", 8), "nulbyte"},
      {"delete\x7f", "delete"},
      {"\x01\x1f", ""},
      {"next line \xc2\x85 stays", "next line \xc2\x85 stays"},  // only C0 and DEL go
  };
  for (const auto& [name, clean] : cases) {
    EXPECT_EQ(sanitize_filename(name), clean) << name;
    // The second call must give the same answer when the result is remembered.
    EXPECT_EQ(sanitize_filename(name), clean) << name << " (remembered)";
  }
}

TEST(PathsTest, Utf8PathsRoundTrip) {
  const std::string text = "/کتابخانه/فیلم\u200cها 🎬";
  EXPECT_EQ(path_utf8(utf8_path(text)), text);
}

TEST(PathsTest, Utf8NameReachesTheFileSystemAsWritten) {
  test_support::TempDir dir;
  const std::string name = "فیلم\u200cها " + sanitize_filename("Tab\tNew: Line?") + ".txt";
  // The temporary stream is closed at the end of this statement, so the file exists before the
  // next line looks for it.
  std::ofstream(dir.path() / utf8_path(name)) << "x";
  ASSERT_TRUE(std::filesystem::exists(dir.path() / utf8_path(name)));
  // The folder holds just this one file, so the first entry is the one wanted.
  const auto found = std::filesystem::directory_iterator(dir.path())->path().filename();
  EXPECT_EQ(path_utf8(found), "فیلم\u200cها TabNew Line.txt");
}

}  // namespace
}  // namespace vidorel::common
