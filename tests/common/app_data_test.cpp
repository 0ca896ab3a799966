/*
 * Checks where the data folder lies and how it is made, using real environment variables and
 * folders under a TempDir. The tests after the first set their own location with
 * set_app_data_dir_for_testing before they ask for it. get_app_data_dir reports failure by
 * throwing AppDataError, ensure_app_data_dir by an empty result and an error text.
 */
#include "common/app_data.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/platform.h"
#include "temp_dir.h"

namespace vidorel::common {
namespace {

using test_support::TempDir;

TEST(AppData, AppdataWinsOverTheXdgFolder) {
  TempDir appdata, xdg;
  ::setenv("APPDATA", appdata.path().c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", xdg.path().c_str(), 1);
  EXPECT_EQ(platform::user_data_root(), appdata.path());
  ::unsetenv("APPDATA");
  EXPECT_EQ(platform::user_data_root(), xdg.path());
  ::unsetenv("XDG_CONFIG_HOME");
}

TEST(AppData, CreatesTheFolderOnceAndReusesIt) {
  TempDir root;
  // Two levels are absent, so the parent has to be made as well.
  const auto dir = root.path() / "deeper" / ".orvanta";
  set_app_data_dir_for_testing(dir);
  EXPECT_EQ(get_app_data_dir(), dir);
  EXPECT_TRUE(std::filesystem::is_directory(dir));
  // The marker would be lost if the second call made the folder afresh.
  test_support::write_text(dir / "keep", "x");
  EXPECT_EQ(get_app_data_dir(), dir);
  EXPECT_TRUE(std::filesystem::exists(dir / "keep"));
}

TEST(AppData, AFolderThatCannotBeMadeIsOneClearError) {
  TempDir root;
  test_support::write_text(root / "file", "not a folder");
  // A path below a regular file can be created by nobody, root included.
  const auto dir = root.path() / "file" / ".orvanta";
  set_app_data_dir_for_testing(dir);
  try {
    get_app_data_dir();
    FAIL() << "expected an error";
  } catch (const AppDataError& e) {
    EXPECT_NE(std::string(e.what()).find(dir.string()), std::string::npos) << e.what();
  }
}

TEST(AppData, AFolderRemovedWhileRunningIsMadeAgainForWriters) {
  TempDir root;
  const auto dir = root.path() / ".orvanta";
  set_app_data_dir_for_testing(dir);
  ASSERT_EQ(get_app_data_dir(), dir);
  std::filesystem::remove_all(dir);
  std::string error;
  EXPECT_EQ(ensure_app_data_dir(&error), dir) << error;
  EXPECT_TRUE(std::filesystem::is_directory(dir));

  std::filesystem::remove_all(dir);
  test_support::write_text(dir, "a file where the folder was");
  EXPECT_FALSE(ensure_app_data_dir(&error));
  EXPECT_NE(error.find(dir.string()), std::string::npos) << error;
}

}  // namespace
}  // namespace vidorel::common
