/*
 * Checks the two small files that tie a film's folder to its title: .imdb_id holds the id and
 * .mode holds "dub" or "sub". Writing puts down the id first and then the mode, reading returns
 * the mode without surrounding white space, and the search goes through the folders of a save path
 * for one whose id file matches. Each test works in a temporary folder of its own.
 */
#include "folders/markers.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "temp_dir.h"

namespace vidorel::folders {
namespace {

namespace fs = std::filesystem;
using test_support::read_text;
using test_support::write_text;

TEST(MarkersTest, WrittenAsPlainTextWithoutLineBreaks) {
  test_support::TempDir folder;
  std::string error;
  ASSERT_TRUE(write_folder_markers(folder.path(), "tt0111161", "dub", &error)) << error;
  EXPECT_EQ(read_text(folder / ".imdb_id"), "tt0111161");
  EXPECT_EQ(read_text(folder / ".mode"), "dub");
  EXPECT_EQ(read_mode_from_folder(folder.path()), "dub");
  // The error text is optional; without a place for it the result alone tells success.
  ASSERT_TRUE(write_folder_markers(folder.path(), "tt0111161", "sub"));  // rewritten in place
  EXPECT_EQ(read_text(folder / ".mode"), "sub");
  // Exactly two entries after two writes: nothing besides the markers is left behind.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.path())) ++entries;
  EXPECT_EQ(entries, 2u);
}

TEST(MarkersTest, ModeIsNotTriedWhenTheIdFails) {
  test_support::TempDir folder;
  // A folder with something in it stands where the id file should go, so the file can neither be
  // opened nor put in its place.
  fs::create_directories(folder / ".imdb_id" / "blocked");
  std::string error;
  EXPECT_FALSE(write_folder_markers(folder.path(), "tt1", "dub", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(fs::exists(folder / ".mode"));
  EXPECT_FALSE(write_folder_markers(folder / "missing", "tt1", "dub"));
}

TEST(MarkersTest, ReadModeFromFolder) {
  struct Case {
    const char* name;
    std::optional<std::string> content;  // nothing: no file
    std::optional<std::string> mode;
  };
  const Case cases[] = {
      {"plain", "sub", "sub"},
      {"white space", " \tdub\r\n", "dub"},
      {"empty", "", ""},
      {"missing", std::nullopt, std::nullopt},
      {"not UTF-8", std::string("\xff\xfe"), std::nullopt},
  };
  // An empty file gives an empty mode, while a missing or undecodable one gives no mode at all, so
  // callers can tell the two apart.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::TempDir folder;
    if (c.content) write_text(folder / ".mode", *c.content);
    EXPECT_EQ(read_mode_from_folder(folder.path()), c.mode);
  }
  test_support::TempDir folder;
  fs::create_directory(folder / ".mode");
  EXPECT_FALSE(read_mode_from_folder(folder.path()));
}

TEST(MarkersTest, FindExistingFolderByImdb) {
  struct Case {
    const char* name;
    std::string marker;
    std::string id;
    bool found;
  };
  const Case cases[] = {
      {"exact", "tt0111161", "tt0111161", true},         {"line break", "tt0111161\n", "tt0111161", true},
      {"case counts", "TT0111161", "tt0111161", false},  {"other id", "tt0111162", "tt0111161", false},
      {"prefix only", "tt01111612", "tt0111161", false}, {"empty id", "", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::TempDir save;
    // A folder with another id must be passed over, and so must the loose file below, which holds
    // the wanted id but is no folder.
    fs::create_directory(save / "Other");
    write_text(save / "Other" / ".imdb_id", "tt9");
    fs::create_directory(save / "Heat - مخمصه");
    write_text(save / "Heat - مخمصه" / ".imdb_id", c.marker);
    write_text(save / "loose file", c.marker);
    const auto found = find_existing_folder_by_imdb(save.path(), c.id);
    EXPECT_EQ(found.has_value(), c.found);
    if (c.found && found) {
      EXPECT_EQ(*found, save / "Heat - مخمصه");
    }
  }
}

TEST(MarkersTest, OnlyFoldersDirectlyInsideAreExamined) {
  test_support::TempDir save;
  fs::create_directories(save / "Dark" / "Dark Sub S01");
  write_text(save / "Dark" / "Dark Sub S01" / ".imdb_id", "tt5753856");
  EXPECT_FALSE(find_existing_folder_by_imdb(save.path(), "tt5753856"));
  EXPECT_FALSE(find_existing_folder_by_imdb(save / "absent", "tt5753856"));
  EXPECT_FALSE(find_existing_folder_by_imdb("", "tt5753856"));
  write_text(save / "a file", "");
  EXPECT_FALSE(find_existing_folder_by_imdb(save / "a file", "tt5753856"));
  // The same folder is found once its parent is the place searched, so the failures above come
  // from the depth and not from the marker.
  EXPECT_EQ(find_existing_folder_by_imdb(save / "Dark", "tt5753856"), save / "Dark" / "Dark Sub S01");
}

}  // namespace
}  // namespace vidorel::folders
