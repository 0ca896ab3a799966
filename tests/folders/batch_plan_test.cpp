#include "folders/batch_plan.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <set>
#include <sstream>

#include "common/json_io.h"
#include "common/text.h"
#include "folders/batch_run.h"
#include "folders/folder_naming.h"
#include "folders/history_store.h"
#include "folders/imdb_index.h"
#include "folders/rerender.h"
#include "imaging/poster_store.h"
#include "standin_fixture.h"
#include "temp_dir.h"

namespace vidorel::folders {
namespace {

namespace fs = std::filesystem;

// The id inside a link is what a planned title carries in imdb_id, so "tt9000001" finds the plan
// made for this one.
const std::string LANTERN = "https://www.imdb.com/title/tt9000001/";
const std::string SALT_ROADS = "https://www.imdb.com/title/tt9000002/";
const std::string NORTHERN_STAR = "https://www.imdb.com/title/tt9000011/";
// Spelled out in full, so a change to the naming rules or to this film's record in the demo
// catalogue must be matched here.
const std::string LANTERN_FOLDER =
    "The Lantern Keeper - نگهبان فانوس (2021) ⭐7.6 - [درام, رمزآلود] - زیرنویس";

// Says yes to whatever it is asked, so a build never stops for an answer, and counts the questions
// so a test can require that there were none.
struct QuietInteraction : BatchInteraction {
  std::vector<std::string> lines, errors;
  int questions = 0;
  void log(std::string_view line) override { lines.emplace_back(line); }
  void progress(int, int) override {}
  Answer ask(std::string_view, std::string_view) override {
    ++questions;
    return Answer::yes;
  }
  // Keeps the text and drops the title, so tests can count errors or print one.
  void error(std::string_view, std::string_view text) override { errors.emplace_back(text); }
};

// Every path under root with its size, but the response cache and the log,
// which a dry run may write.
std::set<std::string> listing(const fs::path& root) {
  std::set<std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const auto relative = common::path_utf8(fs::relative(entry.path(), root));
    if (relative.starts_with("cache") || relative.find(".log") != std::string::npos) continue;
    // Built with append: GCC 12 at -O3 warns of a false overlap in " " + text.
    std::string line = relative;
    // The size makes a rewritten file show up as well as a new one: a five-byte .mode is listed as
    // ".mode 5". Folders get their path alone.
    if (entry.is_regular_file()) line.append(" ").append(std::to_string(entry.file_size()));
    entries.insert(line);
  }
  return entries;
}

class BatchPlanTest : public ::testing::Test {
 protected:
  // The sleeper for poster retries is replaced by one that returns at once, so a poster that can't
  // be fetched doesn't slow the tests down.
  BatchPlanTest() : standin_({.catalogue = fs::path(VIDOREL_SOURCE_DIR) / "resources" / "demo"}) {
    imaging::set_poster_retry_sleeper_for_testing([](std::chrono::milliseconds) {});
    options_.save_path = library_.path().string();
  }

  // The pointer leads into plan, so it holds only while that vector lives unchanged. A missing id
  // gives nullptr, which callers must check before use.
  const PlannedTitle* find(const std::vector<PlannedTitle>& plan, const std::string& id) {
    for (const auto& title : plan)
      if (title.imdb_id == id) return &title;
    return nullptr;
  }

  test_support::ScopedAppData app_;
  test_support::StandinFixture standin_;
  test_support::TempDir library_;
  BatchOptions options_;
  BatchState state_;
  QuietInteraction ui_;
};

TEST_F(BatchPlanTest, ADryRunWritesNothingAndABuildAfterItFilesEveryLink) {
  // An earlier build filed the film; the index then lost it, so only its markers tell.
  options_.links = {LANTERN};
  // Kept apart from state_, whose list of processed ids must still be empty after the dry run.
  BatchState earlier;
  ASSERT_EQ(save_movies(options_, earlier, ui_).folders_created, 1);
  fs::remove(app_ / "imdb_index.json");
  fs::remove(app_ / "history.json");

  options_.links = {LANTERN, SALT_ROADS, NORTHERN_STAR};
  options_.collection = true;
  // No file exists at this path. The dry run must neither report that nor clear the option, as the
  // checks after it show.
  options_.custom_poster_path = library_.path() / "no-such-poster.jpg";
  // A made-up value that would reveal any write to the state.
  state_.last_movie_folder = "/somewhere";
  // Taken after the index and history are removed, so a dry run that recreates either one changes
  // the listing.
  const auto library_before = listing(library_.path());
  const auto app_before = listing(app_.path());

  const auto plan = plan_movies(options_, state_, ui_);

  EXPECT_EQ(listing(library_.path()), library_before);
  EXPECT_EQ(listing(app_.path()), app_before) << "no index, history, usage or lock file";
  EXPECT_TRUE(ui_.errors.empty());
  // The earlier build used the same ui_, so zero means that neither it nor the dry run asked
  // anything.
  EXPECT_EQ(ui_.questions, 0);
  EXPECT_TRUE(state_.processed_imdb_ids.empty());
  EXPECT_EQ(state_.last_movie_folder, fs::path("/somewhere"));
  EXPECT_EQ(options_.custom_poster_path, library_.path() / "no-such-poster.jpg");

  const auto* lantern = find(plan, "tt9000001");
  ASSERT_NE(lantern, nullptr);
  const auto existing = library_.path() / common::utf8_path(LANTERN_FOLDER);
  EXPECT_EQ(lantern->duplicate_of, std::vector<fs::path>{existing}) << "found by its markers";
  // The plain name is taken by the earlier build's folder, so the plan moves on to the next free
  // one, ending in " (2)".
  EXPECT_EQ(lantern->folder, library_.path() / common::utf8_path(LANTERN_FOLDER + " (2)"));
  for (const char* file :
       {".imdb_id", ".mode", "The Lantern Keeper_1.jpg", "composite_The Lantern Keeper_1.jpg",
        "foldericon.ico", "desktop.ini", "نگهبان فانوس - تیزر.url"})
    EXPECT_NE(std::find(lantern->files.begin(), lantern->files.end(), file), lantern->files.end()) << file;

  const auto* salt = find(plan, "tt9000002");
  ASSERT_NE(salt, nullptr);
  EXPECT_TRUE(salt->duplicate_of.empty());
  EXPECT_TRUE(salt->files.front() == ".imdb_id");
  // A name ending in a slash is a folder listed for itself; files inside a season folder are
  // listed by their path from the title's folder.
  for (const char* season : {"Salt Roads Sub S01/", "Salt Roads Sub S03/foldericon.ico"})
    EXPECT_NE(std::find(salt->files.begin(), salt->files.end(), season), salt->files.end()) << season;

  int collection_titles = 0;
  // Adds the flag as 0 or 1, which counts the titles planned as part of a collection.
  for (const auto& title : plan) collection_titles += title.collection_title;
  EXPECT_EQ(collection_titles, 2) << "the other films of the collection";
  const auto text = plan_text(plan);
  EXPECT_NE(text.find(common::path_utf8(lantern->folder)), std::string::npos);
  EXPECT_NE(text.find(common::path_utf8(existing)), std::string::npos);

  // The real build files every planned folder where the plan said.
  const auto result = save_movies(options_, state_, ui_);
  EXPECT_EQ(result.links_failed, 0);
  std::vector<fs::path> planned;
  // A planned title may have no folder; it is left out because the build has nothing to report for
  // it. The comparison below is also one of order.
  for (const auto& title : plan)
    if (!title.folder.empty()) planned.push_back(title.folder);
  EXPECT_EQ(result.folders, planned);
  for (const auto& title : plan) {
    for (const auto& file : title.files) {
      // Names starting with this arrow are passed over here;
      // TheDryRunListsExactlyTheFilesTheBuildWrites compares lists in full.
      if (file.starts_with("⬇")) continue;
      EXPECT_TRUE(fs::exists(title.folder / common::utf8_path(file))) << file;
    }
  }
}

// Titles longer than a file name may be: the plan, the build and the scan for
// unfinished folders name every folder and file alike, and each name fits.
TEST_F(BatchPlanTest, LongTitlesAreNamedAlikeByThePlanTheBuildAndTheScan) {
  // The records are rewritten in a copy, so the demo catalogue in the source tree stays as it is.
  test_support::TempDir catalogue;
  const fs::path demo = fs::path(VIDOREL_SOURCE_DIR) / "resources" / "demo";
  fs::copy(demo, catalogue.path(), fs::copy_options::recursive);
  // Lengths are in bytes. The English phrase has 20, so 16 rounds give 320; the Persian one has
  // 29, so 12 rounds give 348. Both exceed the 255 bytes common file systems allow a name, and the
  // two-byte letters let a careless cut fall inside a character.
  std::string title_en, title_fa;
  while (title_en.size() < 320) title_en += "The Endless Lantern ";
  while (title_fa.size() < 320) title_fa += "فانوس بی\u200cپایان ";
  // Film records keep their title under "title", series records under "name".
  const std::pair<const char*, const char*> records[] = {{"movie/5001", "title"}, {"tv/6001", "name"}};
  for (const auto& [record, key] : records) {
    for (const char* language : {"en", "fa"}) {
      const auto file = catalogue.path() / "3" / (std::string(record) + "." + language + ".json");
      auto doc = *common::parse_json(test_support::read_text(file));
      doc[key] = std::string(language) == "en" ? title_en + key : title_fa + key;
      test_support::write_text(file, doc.dump());
    }
  }
  // Created after the records are rewritten, so it cannot have read the old titles.
  test_support::StandinFixture long_titles({.catalogue = catalogue.path()});
  options_.links = {LANTERN, SALT_ROADS};

  const auto plan = plan_movies(options_, state_, ui_);
  ASSERT_EQ(plan.size(), 2u);
  const auto result = save_movies(options_, state_, ui_);
  EXPECT_EQ(result.links_failed, 0);
  // The message is built only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(ui_.errors.empty()) << ui_.errors.front();
  std::vector<fs::path> planned;
  for (const auto& title : plan) planned.push_back(title.folder);
  EXPECT_EQ(result.folders, planned);
  for (const auto& title : plan) {
    const auto name = common::path_utf8(title.folder.filename());
    EXPECT_TRUE(name.starts_with("The Endless Lantern")) << name;
    // The closing word must survive, so the shortening has to come out of the titles and not off
    // the end of the name.
    EXPECT_TRUE(name.ends_with("زیرنویس")) << name;
    for (const auto& file : title.files)
      EXPECT_TRUE(fs::exists(title.folder / common::utf8_path(file))) << file;
  }
  std::size_t entries = 0;
  for (const auto& entry : fs::recursive_directory_iterator(library_.path())) {
    ++entries;
    const auto name = common::path_utf8(entry.path().filename());
    EXPECT_LE(name.size(), 255u) << name;
    EXPECT_TRUE(common::is_valid_utf8(name)) << name;
  }
  // Without this, the checks in the loop would also pass on an empty library.
  EXPECT_GT(entries, 20u);
  // Looks for the system's own "File name too long" message among the logged lines.
  for (const auto& line : ui_.lines) EXPECT_EQ(line.find("too long"), std::string::npos) << line;
  // The scan works out what a finished folder should hold, so shortening names differently from
  // the build would make these look unfinished.
  EXPECT_TRUE(find_incomplete_title_folders(library_.path()).empty());
}

// Every entry under folder, relative to it, a folder's with a slash.
std::set<std::string> files_on_disk(const fs::path& folder) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    auto relative = common::path_utf8(fs::relative(entry.path(), folder));
    // Matches the plan's way of writing a folder, as in "Salt Roads Sub S01/", so the two sets can
    // be compared directly.
    if (entry.is_directory()) relative += "/";
    files.insert(relative);
  }
  return files;
}

// The dry run lists every file the build then writes, and no other, for the
// demo catalogue and for generated films, series and collections.
TEST_F(BatchPlanTest, TheDryRunListsExactlyTheFilesTheBuildWrites) {
  struct Case {
    const char* name;
    std::size_t generated;  // 0: the demo catalogue's links
  };
  for (const auto& [name, generated] : {Case{"demo", 0}, Case{"generated", 9}}) {
    SCOPED_TRACE(name);
    // Filled for the generated case alone; the demo case relies on the fixture's standin_. It is
    // destroyed at the end of its round.
    std::optional<test_support::StandinFixture> made;
    if (generated)
      made.emplace(test_support::StandinFixtureOptions{.catalogue = {}, .generated_titles = generated});
    // A fresh library, options and state for each round keep the first case's folders from turning
    // up as duplicates in the second.
    test_support::TempDir library;
    BatchOptions options;
    options.save_path = library.path().string();
    options.collection = true;
    if (made) {
      for (const auto& title : made->generated_titles())
        options.links.push_back("https://www.imdb.com/title/" + title.imdb_id + "/");
    } else {
      std::istringstream links(
          test_support::read_text(fs::path(VIDOREL_SOURCE_DIR) / "resources" / "demo" / "links.txt"));
      for (std::string link; std::getline(links, link);)
        if (!link.empty()) options.links.push_back(link);
    }
    BatchState state;

    const auto plan = plan_movies(options, state, ui_);
    const auto result = save_movies(options, state, ui_);

    EXPECT_EQ(result.links_failed, 0);
    EXPECT_EQ(result.titles_incomplete, 0);
    std::set<fs::path> planned_folders;
    for (const auto& title : plan) {
      if (title.folder.empty()) continue;
      planned_folders.insert(title.folder);
      std::set<std::string> planned;
      for (const auto& file : title.files) planned.insert(file);
      // A set drops repeats, so an equal size proves that no file was listed twice.
      EXPECT_EQ(planned.size(), title.files.size()) << "each file once";
      EXPECT_EQ(files_on_disk(title.folder), planned) << common::path_utf8(title.folder);
    }
    std::set<fs::path> made_folders;
    // Takes in whatever lies directly in the library, so a stray file beside the title folders
    // fails the comparison too.
    for (const auto& entry : fs::directory_iterator(library.path())) made_folders.insert(entry.path());
    EXPECT_EQ(made_folders, planned_folders);
    // Sets a lower limit, 9 for the generated case and 5 for the demo, so that an empty plan
    // matching an empty library can't pass.
    EXPECT_GE(planned_folders.size(), generated ? generated : 5u);
  }
}

TEST_F(BatchPlanTest, AFilmInTheIndexIsADuplicateAndNothingIsAdded) {
  options_.links = {LANTERN};
  BatchState earlier;
  ASSERT_EQ(save_movies(options_, earlier, ui_).folders_created, 1);
  const auto index_before = load_imdb_index();
  // A folder on disk the index does not list: a build would list it, a dry run must not.
  const auto unlisted = library_.path() / "copied by hand";
  fs::create_directory(unlisted);
  // The marker file alone is enough for the folder to count as holding this title.
  test_support::write_text(unlisted / ".imdb_id", "tt9000002");
  options_.links = {LANTERN, SALT_ROADS};

  const auto plan = plan_movies(options_, state_, ui_);
  ASSERT_EQ(plan.size(), 2u);
  EXPECT_EQ(plan[0].duplicate_of, std::vector<fs::path>{library_.path() / common::utf8_path(LANTERN_FOLDER)});
  // Found through its marker, although the index has no entry for it.
  EXPECT_EQ(plan[1].duplicate_of, std::vector<fs::path>{unlisted});
  EXPECT_EQ(load_imdb_index(), index_before);
  EXPECT_TRUE(get_imdb_items(load_imdb_index(), "tt9000002").empty());
}

TEST_F(BatchPlanTest, BadInputPlansNothing) {
  options_.links = {""};
  EXPECT_TRUE(plan_movies(options_, state_, ui_).empty());
  options_.links = {LANTERN};
  // The link is valid again by now, so the missing folder is the sole cause of the second error.
  // Each bad input must report exactly one.
  options_.save_path = (library_.path() / "missing").string();
  EXPECT_TRUE(plan_movies(options_, state_, ui_).empty());
  EXPECT_EQ(ui_.errors.size(), 2u);
}

}  // namespace
}  // namespace vidorel::folders
