#include "cli/rerender_command.h"

#include <gtest/gtest.h>

#include <map>

#include "cli/build_command.h"
#include "command_runner.h"
#include "common/app_data.h"
#include "common/install_config.h"
#include "common/paths.h"
#include "folders/imdb_index.h"
#include "folders/markers.h"
#include "folders/rerender.h"
#include "imaging/poster_store.h"
#include "standin_fixture.h"
#include "temp_dir.h"

namespace vidorel::cli {
namespace {

namespace fs = std::filesystem;

// The contents show whether a file changed; the time also gives away a rewrite with identical
// bytes.
struct FileState {
  std::string bytes;
  fs::file_time_type mtime;
};
using FolderState = std::map<std::string, FileState>;  // relative path -> file

class RerenderCommandTest : public ::testing::Test {
 protected:
  RerenderCommandTest() : standin_({.catalogue = fs::path(VIDOREL_SOURCE_DIR) / "resources" / "demo"}) {
    imaging::set_poster_retry_sleeper_for_testing([](std::chrono::milliseconds) {});
    // Set before a test files its titles, so the first posters carry this host.
    use_site("https://first-site.example");
  }
  // The sleeper is set outside the fixture object, so without this call the no-op would stay in
  // force for later tests.
  ~RerenderCommandTest() override { imaging::set_poster_retry_sleeper_for_testing({}); }

  // The site host is the caption every poster carries.
  static void use_site(const std::string& site) {
    // A copy is changed and then set as a whole, so the other fields keep their values.
    auto config = common::install_config();
    config.publisher_site = site;
    common::set_install_config(config);
  }

  void file(std::vector<std::string> links, std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"--save-path", library_.path().string(), "--yes"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.insert(args.end(), links.begin(), links.end());
    const auto run = run_command<BuildCommand>(args);
    // A fatal failure leaves only this helper. The calling test goes on, so it has to check the
    // folders it got.
    ASSERT_EQ(run.code, 0) << run.out << run.err;
  }

  // Title folders by the id in their marker.
  std::map<std::string, fs::path> folders() const {
    std::map<std::string, fs::path> found;
    for (const auto& entry : fs::directory_iterator(library_.path()))
      if (fs::exists(entry.path() / ".imdb_id"))
        found[test_support::read_text(entry.path() / ".imdb_id")] = entry.path();
    return found;
  }

  static FolderState state_of(const fs::path& folder) {
    FolderState state;
    // The walk is recursive, so files inside season folders count too, keyed by their path from
    // the title folder.
    for (const auto& entry : fs::recursive_directory_iterator(folder))
      if (entry.is_regular_file())
        state[fs::relative(entry.path(), folder).string()] = {test_support::read_text(entry.path()),
                                                              fs::last_write_time(entry.path())};
    return state;
  }

  static fs::path poster_of(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder)) {
      const auto name = entry.path().filename().string();
      // A composite is ruled out by its prefix even if it ends in _1.jpg. That ending is 6
      // characters long, so a longer name has something before it. Without a match the caller gets
      // an empty path.
      if (name.size() > 6 && name.ends_with("_1.jpg") && !name.starts_with("composite_")) return entry.path();
    }
    return {};
  }

  static bool has_composite(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().filename().string().starts_with("composite_")) return true;
    return false;
  }

  test_support::ScopedAppData app_;
  test_support::StandinFixture standin_;
  test_support::TempDir library_;
};

// After a caption change the posters are made again in the same folders:
// names, markers and the index stay; collection titles get no composite.
TEST_F(RerenderCommandTest, CaptionChangeRendersPostersAgainInPlace) {
  file({"tt9000001", "tt9000002", "tt9000011"}, {"--collection"});
  const auto before = folders();
  // Three links give five folders: with --collection, tt9000012 and tt9000013 are filed as well.
  ASSERT_EQ(before.size(), 5u);
  std::map<std::string, FolderState> states;
  for (const auto& [id, folder] : before) states[id] = state_of(folder);
  // Dumped to compact text so that the whole index can be compared as one string.
  const auto index = common::dump_json(folders::load_imdb_index(), common::COMPACT_LAYOUT);

  use_site("https://second-site.example");
  std::vector<std::string> args;
  for (const auto& [id, folder] : before) args.push_back(folder.string());
  const auto run = run_command<RerenderCommand>(args);
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("5 folder(s) re-rendered; 0 failed."), std::string::npos) << run.out;

  EXPECT_EQ(folders(), before) << "no folder renamed or added";
  EXPECT_EQ(common::dump_json(folders::load_imdb_index(), common::COMPACT_LAYOUT), index);
  for (const auto& [id, folder] : before) {
    SCOPED_TRACE(id);
    const auto after = state_of(folder);
    for (const char* marker : {".imdb_id", ".mode", ".collection_title", ".custom_poster"}) {
      // Equal counts also cover markers a title never had: a re-render must neither drop nor add
      // one.
      EXPECT_EQ(after.count(marker), states[id].count(marker)) << marker;
      if (after.count(marker)) {
        EXPECT_EQ(after.at(marker).bytes, states[id].at(marker).bytes) << marker;
      }
    }
    // The poster is found after the run but also looked up in the old snapshot under the same
    // relative name. That works because re-rendering keeps names; at() would throw on a new one.
    const auto poster = fs::relative(poster_of(folder), folder).string();
    ASSERT_TRUE(after.count(poster));
    EXPECT_NE(after.at(poster).bytes, states[id].at(poster).bytes) << "the new caption is on the poster";
    EXPECT_TRUE(after.count("foldericon.ico"));
    const bool member = id == "tt9000012" || id == "tt9000013";
    EXPECT_EQ(after.count(".collection_title"), member ? 1u : 0u);
    EXPECT_EQ(has_composite(folder), !member) << "a collection title has no composite";
  }
  // The series' season folders got their icons again.
  int season_icons = 0;
  // Season folders are direct children of the series folder, so a flat walk finds them.
  for (const auto& entry : fs::directory_iterator(before.at("tt9000002")))
    if (entry.is_directory() && fs::exists(entry.path() / "foldericon.ico")) ++season_icons;
  EXPECT_EQ(season_icons, 3);
}

// Only the folders an interrupted run left without a part are made again.
TEST_F(RerenderCommandTest, IncompleteCompletesExactlyTheHalfMadeFolders) {
  file({"tt9000001", "tt9000003", "tt9000004", "tt9000002"});
  const auto titles = folders();
  ASSERT_EQ(titles.size(), 4u);
  // Three kinds of unfinished folder are made: one without a poster, one without an icon, and one
  // whose files are untouched but which is marked. tt9000004 stays whole as the control.
  fs::remove(poster_of(titles.at("tt9000001")));
  fs::remove(titles.at("tt9000003") / "foldericon.ico");
  // A run that filed the series without a part marked it so.
  ASSERT_TRUE(folders::write_incomplete_marker(titles.at("tt9000002"), "پوستر فصل 2\n"));
  std::map<std::string, FolderState> states;
  for (const auto& [id, folder] : titles) states[id] = state_of(folder);
  std::vector<fs::path> expected = {titles.at("tt9000001"), titles.at("tt9000003"), titles.at("tt9000002")};
  // Vectors compare in order, and the search is expected to return its folders sorted by path.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(folders::find_incomplete_title_folders(library_.path()), expected);

  const auto run = run_command<RerenderCommand>({"--incomplete", library_.path().string()});
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("3 incomplete title folder(s)"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("3 folder(s) re-rendered; 0 failed."), std::string::npos) << run.out;
  EXPECT_TRUE(fs::is_regular_file(poster_of(titles.at("tt9000001"))));
  EXPECT_TRUE(fs::is_regular_file(titles.at("tt9000003") / "foldericon.ico"));
  EXPECT_FALSE(fs::exists(titles.at("tt9000002") / ".incomplete")) << "whole again, no longer marked";
  for (const char* id : {"tt9000004"}) {
    SCOPED_TRACE(id);
    const auto after = state_of(titles.at(id));
    // Equal size together with each old name found means that the set of files is the same.
    ASSERT_EQ(after.size(), states[id].size());
    for (const auto& [name, was] : states[id]) {
      ASSERT_TRUE(after.count(name)) << name;
      EXPECT_EQ(after.at(name).mtime, was.mtime) << name;
      EXPECT_EQ(after.at(name).bytes, was.bytes) << name;
    }
  }
  EXPECT_TRUE(folders::find_incomplete_title_folders(library_.path()).empty());
}

// The user's own poster is the folder's poster for good: a re-render keeps
// the file and makes the icon from it.
TEST_F(RerenderCommandTest, CustomPosterIsKept) {
  const auto source = fs::path(VIDOREL_SOURCE_DIR) / "resources" / "demo" / "images";
  fs::path image;
  for (const auto& entry : fs::recursive_directory_iterator(source))
    if (entry.path().extension() == ".jpg") {
      // Directory order is unspecified, so whichever JPEG comes first is used; the test needs no
      // particular picture.
      image = entry.path();
      break;
    }
  ASSERT_FALSE(image.empty());
  file({"tt9000001"}, {"--custom-poster", image.string()});
  const auto folder = folders().at("tt9000001");
  const auto poster = poster_of(folder);
  ASSERT_TRUE(fs::is_regular_file(poster));
  // The marker holds the file name the poster has in the folder, not the path the user gave.
  EXPECT_EQ(test_support::read_text(folder / ".custom_poster"), poster.filename().string());
  const auto kept = test_support::read_text(poster);
  // With the icon gone, its presence after the run proves that the folder was worked on and not
  // just skipped.
  fs::remove(folder / "foldericon.ico");

  // A new site changes a poster drawn by the program, so equal bytes below show that the user's
  // file was not drawn again.
  use_site("https://second-site.example");
  const auto run = run_command<RerenderCommand>({folder.string()});
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_EQ(test_support::read_text(poster), kept);
  EXPECT_TRUE(fs::is_regular_file(folder / "foldericon.ico"));
  EXPECT_FALSE(has_composite(folder));
}

// A folder that is no filed title is refused and left as it is.
TEST_F(RerenderCommandTest, FolderWithoutMarkersIsRefused) {
  fs::create_directories(library_ / "plain");
  fs::create_directories(library_ / "no mode");
  // This folder has an id but no .mode marker, and is refused with the same message as one without
  // markers.
  test_support::write_text(library_ / "no mode" / ".imdb_id", "tt9000001");
  const struct {
    const char* name;
    const char* message;
  } cases[] = {
      {"plain", "not a title folder"},
      {"no mode", "not a title folder"},
      {"missing", "no folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto folder = library_ / c.name;
    // Listing a folder that does not exist would throw, so an absent one counts as 0 files, here
    // and after the run.
    const auto before = fs::exists(folder) ? state_of(folder).size() : 0u;
    const auto run = run_command<RerenderCommand>({folder.string()});
    EXPECT_NE(run.code, 0);
    EXPECT_NE(run.err.find("was left as it is: " + std::string(c.message)), std::string::npos) << run.err;
    EXPECT_EQ(fs::exists(folder) ? state_of(folder).size() : 0u, before);
  }
  // Giving no folder at all is a usage error, and so is an extra argument after --incomplete and
  // its library.
  EXPECT_EQ(run_command<RerenderCommand>({}).code, 2);
  EXPECT_EQ(run_command<RerenderCommand>({"--incomplete", library_.path().string(), "x"}).code, 2);
}

}  // namespace
}  // namespace vidorel::cli
