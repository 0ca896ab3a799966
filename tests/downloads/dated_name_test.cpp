/*
 * Checks how downloads that nothing names get a name from the local time, with _2, _3 and so on
 * added when it is taken. claim_dated_name is called from several threads, from several processes
 * and against files already there, with one fixed moment so that the claims collide. Claims are
 * kept as files under the app data folder, so the tests that claim set up a ScopedAppData first,
 * and a claim lapses after DATED_CLAIM_AGE.
 */
#include "downloads/dated_name.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <thread>
#include <vector>

#include "common/paths.h"
#include "temp_dir.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace vidorel::downloads {
namespace {

using test_support::ScopedAppData;
using test_support::TempDir;

// One moment for every claim below, as when downloads start in one second.
constexpr std::time_t SAME_SECOND = 1706745599;

// The first name has no counter and the second starts at _2, so a count of 3 gives base, base_2
// and base_3.
std::vector<std::string> with_counters(const std::string& base, int count) {
  std::vector<std::string> names{base};
  for (int k = 2; k <= count; ++k) names.push_back(base + "_" + std::to_string(k));
  return names;
}

TEST(DatedNameTest, NamedAfterTheLocalTime) {
  const std::string name = dated_download_name(SAME_SECOND);
  // Just the length and the year are compared, because day and hour depend on the time zone of the
  // machine.
  EXPECT_EQ(name.size(), std::string("download_20240131_235959").size());
  EXPECT_EQ(name.rfind("download_2024", 0), 0u) << name;
}

// Eight downloads at once in one second, each in its own thread: eight names.
TEST(DatedNameTest, ClaimsAtOnceInOneSecondGetOneNameEach) {
  ScopedAppData app_data;
  TempDir folder;
  constexpr int CLAIMS = 8;
  // Sized before the threads start, so each one writes its own element and no lock is needed.
  std::vector<std::string> names(CLAIMS);
  std::vector<std::thread> threads;
  for (int i = 0; i < CLAIMS; ++i)
    threads.emplace_back([&, i] { names[i] = claim_dated_name(folder.path(), SAME_SECOND); });
  for (auto& thread : threads) thread.join();
  // Which thread gets which counter is left open, so both lists are sorted before they are
  // compared.
  std::sort(names.begin(), names.end());
  auto expected = with_counters(dated_download_name(SAME_SECOND), CLAIMS);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
}

#ifndef _WIN32
// Separate processes claim through the file system, not through memory.
TEST(DatedNameTest, ClaimsFromOtherProcessesAreSeen) {
  ScopedAppData app_data;
  TempDir folder;
  constexpr int PROCESSES = 4;
  std::vector<pid_t> children;
  for (int i = 0; i < PROCESSES; ++i) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child hands its name back through a file, as memory is not shared after a fork. It
    // leaves by _exit so that it neither returns into the test runner nor runs the destructors of
    // folders the parent still uses.
    if (child == 0) {
      const std::string name = claim_dated_name(folder.path(), SAME_SECOND);
      test_support::write_text(folder.path() / ("claimed." + std::to_string(i)), name);
      ::_exit(0);
    }
    children.push_back(child);
  }
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::vector<std::string> names;
  for (int i = 0; i < PROCESSES; ++i)
    names.push_back(test_support::read_text(folder.path() / ("claimed." + std::to_string(i))));
  std::sort(names.begin(), names.end());
  auto expected = with_counters(dated_download_name(SAME_SECOND), PROCESSES);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
}
#endif

TEST(DatedNameTest, TakenNamesAndOtherFoldersAndOldClaims) {
  ScopedAppData app_data;
  TempDir first, second, third;
  const std::string base = dated_download_name(SAME_SECOND);
  // A file already there takes its name, claimed or not.
  test_support::write_text(first / base, "earlier");
  test_support::write_text(first / (base + "_2"), "earlier");
  EXPECT_EQ(claim_dated_name(first.path(), SAME_SECOND), base + "_3");
  // Claims count per folder.
  EXPECT_EQ(claim_dated_name(second.path(), SAME_SECOND), base);
  EXPECT_EQ(claim_dated_name(second.path(), SAME_SECOND), base + "_2");
  EXPECT_EQ(claim_dated_name(third.path(), SAME_SECOND), base);
  // A claim whose minute is over no longer holds its name.
  const auto claims = app_data.path() / "download_names";
  // Setting the file times back by the age limit plus a margin makes the claims lapse without a
  // wait.
  const auto long_ago =
      std::filesystem::file_time_type::clock::now() - DATED_CLAIM_AGE - std::chrono::seconds(5);
  for (const auto& token : std::filesystem::directory_iterator(claims))
    std::filesystem::last_write_time(token.path(), long_ago);
  EXPECT_EQ(claim_dated_name(second.path(), SAME_SECOND), base);
  // One token is left, so a claim in one folder also clears the lapsed claims made for the others.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(claims), std::filesystem::directory_iterator()),
            1)
      << "the old claims were removed";
}

}  // namespace
}  // namespace vidorel::downloads
