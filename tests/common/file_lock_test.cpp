/*
 * Checks that FileLock keeps other processes out until the outermost hold in this one has ended.
 * free_for_another_process asks from a forked child, since a second acquire on the same thread
 * succeeds and would prove nothing.
 */
#include "common/file_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "temp_dir.h"

namespace vidorel::common {
namespace {

// Whether another process could lock the file right now (it only tries).
bool free_for_another_process(const std::filesystem::path& file) {
  const pid_t child = ::fork();
  if (child == 0) {
    // A new open gives the child a lock owner of its own; a descriptor inherited from the parent
    // would share the parent's lock.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // _exit skips the exit handlers copied from the parent, and a lock won here ends with the
    // child.
    _exit(fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(FileLock, HeldUntilTheOutermostHoldEnds) {
  test_support::TempDir dir;
  const auto file = dir / ".store.lock";
  EXPECT_TRUE(free_for_another_process(file));
  {
    std::string error;
    auto outer = FileLock::acquire(file, &error);
    ASSERT_TRUE(outer) << error;
    EXPECT_FALSE(free_for_another_process(file));
    {
      auto nested = FileLock::acquire(dir.path() / "." / ".store.lock");  // same file, same thread
      ASSERT_TRUE(nested);
      // Both nested and moved end with this inner block, yet the outer hold must survive.
      auto moved = std::move(*nested);
    }
    EXPECT_FALSE(free_for_another_process(file));
  }
  EXPECT_TRUE(free_for_another_process(file));
  EXPECT_TRUE(std::filesystem::exists(file));  // kept for the next holder
}

TEST(FileLock, ALockFileThatCannotBeOpenedIsAnError) {
  test_support::TempDir dir;
  std::filesystem::create_directory(dir / "folder");
  std::string error;
  EXPECT_FALSE(FileLock::acquire(dir / "folder", &error));
  EXPECT_NE(error.find("folder"), std::string::npos) << error;
  EXPECT_FALSE(FileLock::acquire(dir / "missing" / "x.lock", &error));
}

}  // namespace
}  // namespace vidorel::common
