/*
 * Checks that absolute_save_path trims the given text, resolves it against the current folder and
 * normalises it, leaving blank input empty.
 */
#include "folders/save_path.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "folders/folder_naming.h"

namespace vidorel::folders {
namespace {

namespace fs = std::filesystem;

TEST(SavePathTest, RelativeBecomesAbsoluteAndNormal) {
  const std::string here = common::path_utf8(fs::current_path());
  // In the case /srv/media/./films//new/.. the dot and the doubled slash drop out and new/..
  // cancels.
  const std::pair<const char*, std::string> cases[] = {
      {"films", here + "/films"},
      {"./films/", here + "/films"},
      {"a/../films", here + "/films"},
      {"  films\n", here + "/films"},
      {"/srv/media/./films//new/..", "/srv/media/films"},
      {"/srv/media/", "/srv/media"},
      {"/", "/"},
      {"فیلم‌ها", here + "/فیلم‌ها"},
      {"", ""},
      {" \t ", ""},
  };
  for (const auto& [text, path] : cases) EXPECT_EQ(absolute_save_path(text), path) << text;
}

}  // namespace
}  // namespace vidorel::folders
