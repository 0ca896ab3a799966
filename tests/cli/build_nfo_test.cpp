// The build command's media-server sidecar files, on by default and off with --no-nfo.
#include <gtest/gtest.h>

#include "build_command.h"
#include "command_runner.h"
#include "paths.h"
#include "poster_store.h"
#include "standin_fixture.h"
#include "temp_dir.h"

namespace vidorel::cli {
namespace {

namespace fs = std::filesystem;

// Same setup as the build tests: own app data, a server with the demo catalogue, an empty library,
// and poster retries that don't wait.
class BuildNfoTest : public ::testing::Test {
 protected:
  BuildNfoTest() : standin_({.catalogue = fs::path(VIDOREL_SOURCE_DIR) / "resources" / "demo"}) {
    imaging::set_poster_retry_sleeper_for_testing([](std::chrono::milliseconds) {});
  }

  // Every .nfo under the folder, as paths relative to it.
  std::vector<std::string> nfo_files(const fs::path& root) const {
    // Directory iteration has no fixed order, so the result is sorted. Paths are relative to the
    // given root and in UTF-8.
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root))
      if (entry.path().extension() == ".nfo")
        found.push_back(common::path_utf8(fs::relative(entry.path(), root)));
    std::sort(found.begin(), found.end());
    return found;
  }

  test_support::ScopedAppData app_;
  test_support::StandinFixture standin_;
  test_support::TempDir library_;
};

TEST_F(BuildNfoTest, NfoFilesAreWrittenUnlessNoNfoIsGiven) {
  // The default case expects five files: one movie.nfo, one tvshow.nfo and a season.nfo for each
  // of three seasons.
  struct Case {
    const char* name;
    bool no_nfo;
    std::size_t files;  // a film and a three-season series
  } cases[] = {{"default", false, 1 + 1 + 3}, {"--no-nfo", true, 0}};
  for (const auto& c : cases) {
    // Each case saves into its own subfolder, so files from the first can't be counted in the
    // second. App data is shared, so the second case files titles that are already known, and
    // --yes keeps that from stopping it.
    const auto save = library_ / c.name;
    fs::create_directory(save);
    std::vector<std::string> args{"--save-path", save.string(), "--yes"};
    if (c.no_nfo) args.push_back("--no-nfo");
    args.insert(args.end(), {"tt9000004", "tt9000002"});
    const auto run = run_command<BuildCommand>(args);
    ASSERT_EQ(run.code, 0) << c.name << "\n" << run.out << run.err;
    const auto files = nfo_files(save);
    EXPECT_EQ(files.size(), c.files) << c.name;
    // For --no-nfo the count of zero is the whole check; there are no files to read.
    if (c.no_nfo) continue;
    int movies = 0, shows = 0, seasons = 0;
    for (const auto& file : files) {
      const auto name = fs::path(file).filename().string();
      // Each comparison adds 0 or 1. Together with the total of five, the counts below rule out an
      // .nfo under any other name.
      movies += name == "movie.nfo";
      shows += name == "tvshow.nfo";
      seasons += name == "season.nfo";
      // The names came back as UTF-8 text and must be turned into a path the same way before they
      // are joined.
      const auto text = test_support::read_text(save / common::utf8_path(file));
      EXPECT_NE(text.find("<!-- vidorel nfo -->"), std::string::npos) << file;
      if (name == "movie.nfo") {
        EXPECT_NE(text.find("<uniqueid type=\"imdb\" default=\"true\">tt9000004</uniqueid>"),
                  std::string::npos)
            << text;
      }
    }
    EXPECT_EQ(movies, 1);
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(seasons, 3);
  }
}

}  // namespace
}  // namespace vidorel::cli
