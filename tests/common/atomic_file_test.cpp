/*
 * Exercises replacing, reading, setting aside and cleaning up files in a real folder. The write
 * tests share one promise: the target ends up with the whole new content or keeps the old one, and
 * no temporary file stays beside it. Failures come back as a false result with an optional error
 * text. The clean-up test plays writers that were killed and one that is still alive, told apart
 * by age and by flock.
 */
#include "common/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "temp_dir.h"

namespace vidorel::common {
namespace {

using test_support::read_text;
using test_support::TempDir;
using test_support::write_text;

TEST(AtomicFile, ReplacesTheWholeFileAndLeavesNoTemporaryFile) {
  TempDir dir;
  const auto file = dir / "data.json";
  // Longer than the new text on purpose: writing over it in place without truncation would leave
  // "new content that is longer" and so on.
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
  // Without the write right no temporary file can be created here, while the old file can still be
  // reached.
  std::filesystem::permissions(dir.path(),
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  std::string error;
  EXPECT_FALSE(write_file_atomically(file, "new", &error));
  EXPECT_NE(error.find("data.json"), std::string::npos);
  // The rights come back before the folder is removed at the end of the test. The checks above are
  // EXPECTs, so this line is reached even when they fail.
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
  // The mask drops the file type bits and leaves the rights: 0600 is read and write for the owner
  // and nothing for others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(AtomicFile, ReadFailuresAreAnswersWithAReason) {
  TempDir dir;
  std::filesystem::create_directory(dir / "folder");
  struct Case {
    const char* name;
    const char* reason;
  };
  const Case cases[] = {{"folder", "is a folder"}, {"absent", "cannot open"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = "untouched", error;
    EXPECT_FALSE(read_file(dir / c.name, bytes, &error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_NE(error.find(c.name), std::string::npos) << error;
    EXPECT_FALSE(read_file(dir / c.name, bytes));  // no error wanted: still no throw
  }
  write_text(dir / "file", std::string("a\0b", 3));
  std::string bytes;
  ASSERT_TRUE(read_file(dir / "file", bytes));
  EXPECT_EQ(bytes, std::string("a\0b", 3));
}

TEST(AtomicFile, KeptAsideFilesNeverOverwriteAnEarlierCopy) {
  TempDir dir;
  const auto file = dir / "store.json";
  const char* expected[] = {"store.json.corrupt", "store.json.corrupt.1", "store.json.corrupt.2"};
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i]);
    write_text(file, "damaged " + std::to_string(i));
    std::string error;
    const auto kept = keep_aside(file, &error);
    ASSERT_TRUE(kept) << error;
    EXPECT_EQ(kept->filename(), expected[i]);
    EXPECT_FALSE(std::filesystem::exists(file));
  }
  // Read only after all three moves: a later copy landing on an earlier one would show here as
  // "damaged 2" in place of "damaged 0".
  for (std::size_t i = 0; i < std::size(expected); ++i)
    EXPECT_EQ(read_text(dir / expected[i]), "damaged " + std::to_string(i));
  std::string error;
  EXPECT_FALSE(keep_aside(dir / "absent", &error));
  EXPECT_NE(error.find("absent"), std::string::npos) << error;
}

// After a kill the next run clears what the writers left: temporaries a
// minute old or more, unless a live writer still holds their lock.
TEST(AtomicFile, StaleTemporariesAreRemovedAndLiveOnesKept) {
  namespace fs = std::filesystem;
  TempDir dir;
  const auto now = fs::file_time_type::clock::now();
  // A leading dot and a .tmp ending with 12 hex digits before it mark a temporary; digits after
  // .tmp count for .directory and .hidden but not for .notes. The age of 61 s lies just past the
  // one-minute limit.
  struct Case {
    const char* name;
    std::chrono::seconds age;
    bool removed;
  } cases[] = {
      {".user_settings.json.0123456789ab.tmp", std::chrono::seconds(120), true},
      {".movie.nfo.abcdef012345.tmp", std::chrono::seconds(61), true},
      {".directory.tmp4242", std::chrono::seconds(3600), true},
      {".hidden.tmp77", std::chrono::seconds(120), true},
      {".poster.jpg.0123456789ab.tmp", std::chrono::seconds(0), false},  // written just now
      {".poster.jpg.0123456789ab.tmp.keep", std::chrono::seconds(120), false},
      {"movie.tmp", std::chrono::seconds(120), false},
      {".notes.tmp4242", std::chrono::seconds(120), false},
      {"user_settings.json", std::chrono::seconds(120), false},
  };
  for (const auto& c : cases) {
    write_text(dir / c.name, "partial");
    fs::last_write_time(dir / c.name, now - c.age);
  }
  // Another process still writing: old by its time stamp, but locked.
  const auto locked = dir / ".film_history.json.00000000beef.tmp";
  write_text(locked, "partial");
  fs::last_write_time(locked, now - std::chrono::minutes(5));
  // flock belongs to the open file description, so a second open of the file conflicts with this
  // one even inside the same process.
  const int holder = ::open(locked.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
  // A folder of a temporary's name is not a temporary.
  fs::create_directory(dir / ".x.0123456789ab.tmp");
  fs::last_write_time(dir / ".x.0123456789ab.tmp", now - std::chrono::minutes(5));

  // Four rows have removed set; the locked file and the folder are old enough but must not count.
  EXPECT_EQ(clean_stale_temporaries(dir.path()), 4);
  for (const auto& c : cases) EXPECT_EQ(fs::exists(dir / c.name), !c.removed) << c.name;
  EXPECT_TRUE(fs::exists(locked));
  EXPECT_TRUE(fs::is_directory(dir / ".x.0123456789ab.tmp"));
  ::close(holder);
  // Closing the only descriptor released the lock, so the five-minute-old file now goes.
  EXPECT_EQ(clean_stale_temporaries(dir.path()), 1) << "the writer is gone";
  EXPECT_FALSE(fs::exists(locked));
  EXPECT_EQ(clean_stale_temporaries(dir / "missing"), 0);
}

}  // namespace
}  // namespace vidorel::common
