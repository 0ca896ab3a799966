/*
 * Tests the rule that a file is set aside only when its own reader refuses its bytes, with
 * says_sound playing that reader. keep_damaged_file returns true for a missing or sound file too;
 * false means it could not do its work. kept_as is filled only when the file was moved.
 */
#include "common/damaged_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "temp_dir.h"

namespace vidorel::common {
namespace {

namespace fs = std::filesystem;
using test_support::read_text;
using test_support::write_text;

bool says_sound(std::string_view bytes) { return bytes == "sound"; }

TEST(DamagedFile, OnlyAFileItsReaderRefusesIsKeptAside) {
  const struct {
    const char* name;
    const char* contents;  // nullptr: no file
    bool moved;
  } cases[] = {
      {"missing", nullptr, false},
      {"sound", "sound", false},
      {"damaged", "{\"half", true},
      {"empty", "", true},
  };
  for (const auto& c : cases) {
    // A new folder for each row leaves the plain .corrupt name free each time.
    const test_support::TempDir dir;
    const auto file = dir / "user_settings.json";
    // An empty string is not nullptr: that row writes a file of no bytes, which the reader
    // refuses.
    if (c.contents) write_text(file, c.contents);
    std::string reason;
    std::optional<fs::path> kept_as;
    EXPECT_TRUE(keep_damaged_file(file, says_sound, reason, kept_as)) << c.name << ": " << reason;
    EXPECT_EQ(kept_as.has_value(), c.moved) << c.name;
    EXPECT_EQ(fs::exists(file), c.contents && !c.moved) << c.name;
    if (kept_as) {
      EXPECT_EQ(*kept_as, dir / "user_settings.json.corrupt") << c.name;
      EXPECT_EQ(read_text(*kept_as), c.contents) << c.name;
    }
  }
}

TEST(DamagedFile, AnEarlierCopyIsNeverOverwrittenAndAFolderIsNeverMoved) {
  const test_support::TempDir dir;
  const auto file = dir / "history.json";
  std::string reason;
  // The second round finds .corrupt taken by the first and has to move on to .corrupt.1.
  for (const std::string expected : {"history.json.corrupt", "history.json.corrupt.1"}) {
    write_text(file, "not a history: " + expected);
    std::optional<fs::path> kept_as;
    ASSERT_TRUE(keep_damaged_file(file, says_sound, reason, kept_as)) << reason;
    ASSERT_TRUE(kept_as);
    EXPECT_EQ(kept_as->filename(), expected);
    EXPECT_EQ(read_text(*kept_as), "not a history: " + expected);
  }

  const auto folder = dir / "settings_folder";
  fs::create_directory(folder);
  std::optional<fs::path> kept_as;
  EXPECT_FALSE(keep_damaged_file(folder, says_sound, reason, kept_as));
  EXPECT_FALSE(kept_as);
  EXPECT_NE(reason.find("is a folder"), std::string::npos) << reason;
  EXPECT_TRUE(fs::is_directory(folder));
}

}  // namespace
}  // namespace vidorel::common
