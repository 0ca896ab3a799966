#include "atomic_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace vidorel::common {
namespace {

using testing::read_text;
using testing::TempDir;
using testing::write_text;

TEST(AtomicFile, ReplacesTheWholeFileAndLeavesNoTemporaryFile) {
  TempDir dir;
  const auto file = dir / "data.json";
  write_text(file, "old content that is longer than the new one");
  ASSERT_TRUE(write_file_atomically(file, "new"));
  EXPECT_EQ(read_text(file), "new");
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST(AtomicFile, AFailedWriteKeepsTheOldFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
  TempDir dir;
  const auto file = dir / "data.json";
  write_text(file, "old");
  std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  std::string error;
  EXPECT_FALSE(write_file_atomically(file, "new", &error));
  EXPECT_NE(error.find("data.json"), std::string::npos);
  std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
  EXPECT_EQ(read_text(file), "old");
}

TEST(AtomicFile, ARenameThatCannotHappenKeepsTheOldFile) {
  // The target is a non-empty folder: the rename fails even for root.
  TempDir dir;
  const auto target = dir / "data.json";
  std::filesystem::create_directory(target);
  write_text(target / "inside", "kept");
  std::string error;
  EXPECT_FALSE(write_file_atomically(target, "new", &error));
  EXPECT_EQ(read_text(target / "inside"), "kept");
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1) << "the temporary file must be removed";
}

TEST(AtomicFile, OwnerOnlyFilesAre0600) {
  TempDir dir;
  const auto file = dir / "secret";
  ASSERT_TRUE(write_file_atomically(file, "x", nullptr, {.owner_only = true}));
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace vidorel::common
