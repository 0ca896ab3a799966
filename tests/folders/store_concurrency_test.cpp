// Several processes filing into one app data folder at once, as the window
// and the CLI (or two CLIs) do: no entry of either store may be lost.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "folders/history_store.h"
#include "folders/imdb_index.h"
#include "temp_dir.h"

namespace vidorel::folders {
namespace {

constexpr int PROCESSES = 4;
constexpr int CALLS = 20;  // PROCESSES * CALLS stays within HISTORY_LIMIT

std::string id_of(int process, int call) { return "tt" + std::to_string(1000000 + process * 100 + call); }

// Runs work(process) in PROCESSES children started together; true when every
// child reported success.
template <class Work>
bool run_in_processes(Work work) {
  int start[2];
  if (::pipe(start) != 0) return false;
  std::vector<pid_t> children;
  for (int process = 0; process < PROCESSES; ++process) {
    const pid_t child = ::fork();
    if (child < 0) break;
    if (child == 0) {
      ::close(start[1]);
      char go;
      [[maybe_unused]] auto got = ::read(start[0], &go, 1);  // returns when the parent closes its end
      _exit(work(process) ? 0 : 1);                          // no destructors: the parent owns the folder
    }
    children.push_back(child);
  }
  ::close(start[0]);
  ::close(start[1]);
  bool all_ok = children.size() == PROCESSES;
  for (const pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    all_ok = all_ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  return all_ok;
}

TEST(StoreConcurrency, IndexEntriesFromEveryProcessAreKept) {
  test_support::ScopedAppData app;
  ASSERT_TRUE(run_in_processes([](int process) {
    bool ok = true;
    for (int call = 0; call < CALLS; ++call) {
      std::string error;
      const std::string id = id_of(process, call);
      ok = add_imdb_to_index(id, "/lib/" + id, call % 2 ? "dub" : "sub", &error) && ok;
      ok = add_imdb_to_index("tt0000001", "/shared/" + id, std::nullopt, &error) && ok;
    }
    return ok;
  }));
  const Json index = load_imdb_index();
  EXPECT_FALSE(take_index_notice());
  EXPECT_EQ(index.size(), static_cast<std::size_t>(PROCESSES * CALLS + 1));
  for (int process = 0; process < PROCESSES; ++process) {
    for (int call = 0; call < CALLS; ++call) {
      const std::string id = id_of(process, call);
      const auto items = get_imdb_items(index, id);
      ASSERT_EQ(items.size(), 1u) << id;
      EXPECT_EQ(items[0].path, "/lib/" + id);
    }
  }
  EXPECT_EQ(get_imdb_items(index, "tt0000001").size(), static_cast<std::size_t>(PROCESSES * CALLS));
}

TEST(StoreConcurrency, HistoryEntriesFromEveryProcessAreKept) {
  test_support::ScopedAppData app;
  ASSERT_TRUE(run_in_processes([](int process) {
    bool ok = true;
    for (int call = 0; call < CALLS; ++call) {
      const std::string id = id_of(process, call);
      std::string error;
      ok = save_to_history("عنوان " + id, "Title " + id, id, std::string("2001"), &error) && ok;
    }
    return ok;
  }));
  std::set<std::string> ids;
  for (const auto& entry : load_history()) ids.insert(entry["imdb_code"].get<std::string>());
  EXPECT_EQ(ids.size(), static_cast<std::size_t>(PROCESSES * CALLS));
  for (int process = 0; process < PROCESSES; ++process)
    for (int call = 0; call < CALLS; ++call)
      EXPECT_TRUE(ids.count(id_of(process, call))) << id_of(process, call);
}

}  // namespace
}  // namespace vidorel::folders
