// Two `vidorel-cli build` processes filing into one app data folder at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cli_process.h"
#include "common/app_data.h"
#include "common/json_io.h"
#include "folders/imdb_index.h"
#include "standin_fixture.h"
#include "temp_dir.h"

namespace vidorel::cli {
namespace {

namespace fs = std::filesystem;
using test_support::cli_environment;
using test_support::exit_code_of;
using test_support::spawn;

// The runs get neighbouring slices of the generated titles, so both the link lists and the later
// ownership check depend on this number.
constexpr std::size_t TITLES_PER_RUN = 20;
constexpr std::size_t RUNS = 2;
// Titles filed before, as in a library in use: every read-modify-write of
// the index then takes as long as it does for a user.
constexpr std::size_t EARLIER_TITLES = 2000;

// Gives ids of one length, from tt71000000 for 0 to tt71001999 for the last of the 2000.
std::string earlier_id(std::size_t i) { return "tt7" + std::to_string(1'000'000 + i); }

// Joins the ids with single spaces for the failure messages.
std::string listed(const std::vector<std::string>& ids) {
  std::string out;
  for (const auto& id : ids) out += (out.empty() ? "" : " ") + id;
  return out;
}

// Every run reads the index and the history, adds its title and writes them
// back; two runs at once must not lose each other's titles.
TEST(ConcurrentRuns, TwoBuildsAtOnceKeepEveryIndexAndHistoryEntry) {
  const fs::path cli = fs::path(VIDOREL_BIN_DIR) / "vidorel-cli";
  if (!fs::exists(cli)) GTEST_SKIP() << "vidorel-cli is not built";
  // One title for each link of each run, 20 * 2 = 40, so that no title is shared between the runs.
  test_support::StandinFixture standin({.catalogue = {}, .generated_titles = TITLES_PER_RUN * RUNS});
  test_support::TempDir work;
  const fs::path appdata = work / "appdata";
  fs::create_directories(appdata);
  // The programs' app data folder, for this process too.
  common::set_app_data_dir_for_testing(appdata / ".orvanta");
  Json earlier = Json::object();
  for (std::size_t i = 0; i < EARLIER_TITLES; ++i) {
    const std::string id = earlier_id(i);
    // Each id holds an array with one item, the same shape that the check of the new titles
    // expects further down.
    earlier[id] = Json::array({Json{{"path", (work / "earlier" / id).string()}, {"mode", "sub"}}});
  }
  // Saved before a child starts, so both runs find a full index to extend. A failed save would
  // leave nothing to lose and make the last check pointless.
  ASSERT_TRUE(folders::save_imdb_index(earlier));
  const std::string base = standin.base_url();
  const auto environment = cli_environment(appdata, base);

  const auto& titles = standin.generated_titles();
  // The slices below index up to 39 without a bounds check, so the count has to be right first.
  ASSERT_EQ(titles.size(), TITLES_PER_RUN * RUNS);
  std::vector<pid_t> children;
  std::vector<fs::path> save_folders, err_files;
  for (std::size_t run = 0; run < RUNS; ++run) {
    // Each run files into its own folder. That keeps the app data folder as the place they share,
    // and shows later which run filed a title.
    save_folders.push_back(work / ("library" + std::to_string(run)));
    fs::create_directories(save_folders.back());
    std::vector<std::string> args{"build", "--save-path", save_folders.back().string(),
                                  "--yes", "--no-icon",   "--no-trailer"};
    // Run 0 takes titles 0 to 19 and run 1 takes 20 to 39.
    for (std::size_t i = run * TITLES_PER_RUN; i < (run + 1) * TITLES_PER_RUN; ++i)
      args.push_back("https://www.imdb.com/title/" + titles[i].imdb_id + "/");
    err_files.push_back(work / ("build" + std::to_string(run) + ".err"));
    // spawn returns without waiting for the program to end. All runs are started in this loop and
    // waited for in the next one; waiting here would run them one after the other and no longer
    // test the overlap.
    children.push_back(
        spawn(cli, args, environment, work / ("build" + std::to_string(run) + ".out"), err_files.back()));
    ASSERT_GT(children.back(), 0) << "vidorel-cli did not start";
  }
  // A failed run is reported together with its own error file. EXPECT lets the loop go on, so the
  // other child is waited for too.
  for (std::size_t run = 0; run < RUNS; ++run)
    EXPECT_EQ(exit_code_of(children[run]), 0) << "run " << run << ":\n"
                                              << test_support::read_text(err_files[run]);

  // Every run made its folders, whatever the shared files say.
  std::size_t folders = 0;
  // Counts what is directly inside each save folder. This tells a title that was never built from
  // one that was built but dropped from the index or the history.
  for (const auto& folder : save_folders)
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++folders;
  EXPECT_EQ(folders, TITLES_PER_RUN * RUNS);

  // The index is read back through the program itself, after both builds have ended, while the
  // history is read straight from its file.
  const pid_t lister =
      spawn(cli, {"index", "list", "--json"}, environment, work / "index.json", work / "index.err");
  ASSERT_GT(lister, 0);
  EXPECT_EQ(exit_code_of(lister), 0) << test_support::read_text(work / "index.err");
  const auto index = common::parse_json(test_support::read_text(work / "index.json"));
  // Both values are dereferenced below, so a failed parse has to stop the test here.
  ASSERT_TRUE(index && index->is_object()) << test_support::read_text(work / "index.json");
  const auto history =
      common::parse_json(test_support::read_text(appdata / ".orvanta" / "film_history.json"));
  ASSERT_TRUE(history && history->is_array());

  // A set hides repeated entries; the comparison of the history's size further down is what
  // catches those.
  std::set<std::string> in_history;
  for (const auto& entry : *history) in_history.insert(entry.value("imdb_code", ""));
  std::vector<std::string> lost_from_index, lost_from_history;
  for (std::size_t i = 0; i < titles.size(); ++i) {
    const auto& id = titles[i].imdb_id;
    const auto it = index->find(id);
    // A title counts as kept only with exactly one item: a missing id, a value that is no array
    // and a doubled entry are all reported as lost.
    if (it == index->end() || !it->is_array() || it->size() != 1) {
      lost_from_index.push_back(id);
    } else {
      const fs::path folder = fs::u8path(it->front().value("path", ""));
      // The division gives back the run that was handed the title: 25 / 20 = 1, so title 25 must
      // lie in library1.
      EXPECT_EQ(folder.parent_path(), save_folders[i / TITLES_PER_RUN]) << id;
    }
    if (!in_history.contains(id)) lost_from_history.push_back(id);
  }
  EXPECT_TRUE(lost_from_index.empty()) << "the index lost " << lost_from_index.size() << " of "
                                       << titles.size() << " titles: " << listed(lost_from_index);
  EXPECT_TRUE(lost_from_history.empty()) << "the history lost " << lost_from_history.size() << " of "
                                         << titles.size() << " titles: " << listed(lost_from_history);
  // Only the index was filled beforehand, so the history must hold the new titles and nothing
  // else, each of them once.
  EXPECT_EQ(history->size(), titles.size());
  std::size_t earlier_kept = 0;
  // contains adds 1 for an id still there and 0 for one that is gone, so a run that overwrote the
  // index with a partial copy shows up as a lower sum.
  for (std::size_t i = 0; i < EARLIER_TITLES; ++i) earlier_kept += index->contains(earlier_id(i));
  EXPECT_EQ(earlier_kept, EARLIER_TITLES);
}

// Two runs filing the same titles into one save folder at once, answering
// every duplicate question no: each title is filed once, by one of them.
TEST(ConcurrentRuns, TwoBuildsOfTheSameTitlesFileEachOnce) {
  const fs::path cli = fs::path(VIDOREL_BIN_DIR) / "vidorel-cli";
  if (!fs::exists(cli)) GTEST_SKIP() << "vidorel-cli is not built";
  constexpr std::size_t TITLES = 20;
  test_support::StandinFixture standin({.catalogue = {}, .generated_titles = TITLES});
  test_support::TempDir work;
  const fs::path appdata = work / "appdata";
  fs::create_directories(appdata);
  const fs::path library = work / "library";
  fs::create_directories(library);
  const std::string base = standin.base_url();
  const auto environment = cli_environment(appdata, base);
  // Only films: a collection would pull in its other films under both runs.
  std::vector<std::string> links;
  // The generated titles may include other kinds, so fewer than 20 links can come out. The checks
  // below therefore compare with links.size(), not with TITLES.
  for (const auto& title : standin.generated_titles())
    if (title.kind == standin::GeneratedKind::film && links.size() < TITLES)
      links.push_back("https://www.imdb.com/title/" + title.imdb_id + "/");
  ASSERT_FALSE(links.empty());
  std::vector<pid_t> children;
  std::vector<fs::path> err_files;
  for (int run = 0; run < 2; ++run) {
    std::vector<std::string> args{"build", "--save-path", library.string(),
                                  "--no",  "--no-icon",   "--no-trailer"};
    // Both runs get the same links in the same order, which makes them likely to reach the same
    // title at about the same time.
    args.insert(args.end(), links.begin(), links.end());
    err_files.push_back(work / ("same" + std::to_string(run) + ".err"));
    children.push_back(
        spawn(cli, args, environment, work / ("same" + std::to_string(run) + ".out"), err_files.back()));
    ASSERT_GT(children.back(), 0);
  }
  // Finding that the other run was first is no failure: both runs have to end with 0.
  for (std::size_t run = 0; run < children.size(); ++run)
    EXPECT_EQ(exit_code_of(children[run]), 0) << test_support::read_text(err_files[run]);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(library)) names.push_back(entry.path().filename().string());
  // More names than links means a title was filed twice, fewer means one was dropped by both runs.
  EXPECT_EQ(names.size(), links.size()) << listed(names);
  // A folder with this suffix would be a second copy made beside the first, although every
  // duplicate question was answered with no.
  for (const auto& name : names) EXPECT_EQ(name.find(" (2)"), std::string::npos) << name;
}

// A cached title built again and again ends each time with exit 0: Qt's
// plugin teardown at exit once corrupted the heap after the summary.
TEST(RepeatedRuns, CachedBuildsInARowEndCleanly) {
  const fs::path cli = fs::path(VIDOREL_BIN_DIR) / "vidorel-cli";
  if (!fs::exists(cli)) GTEST_SKIP() << "vidorel-cli is not built";
  test_support::StandinFixture standin({.catalogue = {}, .generated_titles = 1});
  test_support::TempDir work;
  const fs::path appdata = work / "appdata";
  fs::create_directories(appdata);
  const std::string base = standin.base_url();
  const auto environment = cli_environment(appdata, base);
  const std::string link = "https://www.imdb.com/title/" + standin.generated_titles().front().imdb_id + "/";
  // The app data folder stays the same for all 20 runs while each gets a new library, so a later
  // run builds the title afresh and does not meet the folder of an earlier one.
  for (int run = 0; run < 20; ++run) {
    const auto library = work / ("library" + std::to_string(run));
    fs::create_directories(library);
    const auto err = work / ("run" + std::to_string(run) + ".err");
    const pid_t child = spawn(cli, {"build", "--save-path", library.string(), "--yes", "--no-icon", link},
                              environment, work / ("run" + std::to_string(run) + ".out"), err);
    ASSERT_GT(child, 0);
    // Waiting inside the loop keeps the runs one after another. A crash shows as 128 plus the
    // signal, for example 134 for SIGABRT (6), and ends the test at the first bad run.
    ASSERT_EQ(exit_code_of(child), 0) << "run " << run << ":\n" << test_support::read_text(err);
  }
}

}  // namespace
}  // namespace vidorel::cli
