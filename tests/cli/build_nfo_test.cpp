// The build command's media-server sidecar files, on by default and off with --no-nfo.
#include <gtest/gtest.h>

#include <QImage>
#include <QXmlStreamReader>
#include <map>

#include "cli/build_command.h"
#include "cli/rerender_command.h"
#include "command_runner.h"
#include "common/paths.h"
#include "folders/folder_naming.h"
#include "folders/media_artwork.h"
#include "imaging/poster_store.h"
#include "standin_fixture.h"
#include "temp_dir.h"

namespace vidorel::cli {
namespace {

namespace fs = std::filesystem;

// Serves the demo catalogue to the build command and gives it a separate library and app data,
// with retry waits removed.
class BuildNfoTest : public ::testing::Test {
 protected:
  BuildNfoTest() : standin_({.catalogue = fs::path(VIDOREL_SOURCE_DIR) / "resources" / "demo"}) {
    imaging::set_poster_retry_sleeper_for_testing([](std::chrono::milliseconds) {});
  }

  // Every .nfo under the folder, as paths relative to it.
  std::vector<std::string> nfo_files(const fs::path& root) const {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root))
      if (entry.path().extension() == ".nfo")
        found.push_back(common::path_utf8(fs::relative(entry.path(), root)));
    // Directory iteration has no fixed order; sorting makes the result repeatable.
    std::sort(found.begin(), found.end());
    return found;
  }

  test_support::ScopedAppData app_;
  test_support::StandinFixture standin_;
  test_support::TempDir library_;
};

TEST_F(BuildNfoTest, NfoFilesAreWrittenUnlessNoNfoIsGiven) {
  struct Case {
    // The default case expects 5 files: one movie.nfo, one tvshow.nfo and three season.nfo.
    const char* name;
    bool no_nfo;
    std::size_t files;  // a film and a three-season series
  } cases[] = {{"default", false, 1 + 1 + 3}, {"--no-nfo", true, 0}};
  for (const auto& c : cases) {
    // Each case saves to its own subfolder, so the files of the first run are not counted in the
    // second.
    const auto save = library_ / c.name;
    fs::create_directory(save);
    std::vector<std::string> args{"--save-path", save.string(), "--yes"};
    if (c.no_nfo) args.push_back("--no-nfo");
    args.insert(args.end(), {"tt9000004", "tt9000002"});
    const auto run = run_command<BuildCommand>(args);
    ASSERT_EQ(run.code, 0) << c.name << "\n" << run.out << run.err;
    const auto files = nfo_files(save);
    EXPECT_EQ(files.size(), c.files) << c.name;
    if (c.no_nfo) continue;
    int movies = 0, shows = 0, seasons = 0;
    for (const auto& file : files) {
      const auto name = fs::path(file).filename().string();
      // A comparison adds 1 when true and 0 when false, so each file raises at most one of the
      // three counters.
      movies += name == "movie.nfo";
      shows += name == "tvshow.nfo";
      seasons += name == "season.nfo";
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

// An NFO as a media server reads it: each element's texts by path
// ("fanart/thumb"), and again by path with its attributes
// ("thumb[aspect=poster,type=season,season=1]").
std::multimap<std::string, std::string> read_nfo(const fs::path& file) {
  // Keeps a stack of open element names and files each element's text under the joined names. The
  // root is left out of the key, so name inside set inside movie becomes "set/name". Repeated
  // elements all stay in the multimap, which lets callers count them.
  QXmlStreamReader reader(QByteArray::fromStdString(test_support::read_text(file)));
  std::multimap<std::string, std::string> texts;
  std::vector<std::string> path;
  while (!reader.atEnd()) {
    const auto token = reader.readNext();
    // Only containers reach this pop. For a leaf, readElementText has already consumed the end
    // tag, so its name is taken off at the bottom of the loop.
    if (token == QXmlStreamReader::EndElement) path.pop_back();
    if (token != QXmlStreamReader::StartElement) continue;
    path.push_back(reader.name().toString().toStdString());
    std::string key, attributes;
    // Starts at 1 to skip the root, whose own key is therefore empty.
    for (std::size_t i = 1; i < path.size(); ++i) {
      if (i > 1) key += '/';
      key += path[i];
    }
    // Attributes are joined in the order they are read, so a key in a test must list them in the
    // same order as the file.
    for (const auto& attribute : reader.attributes()) {
      if (!attributes.empty()) attributes += ',';
      attributes += attribute.name().toString().toStdString();
      attributes += '=';
      attributes += attribute.value().toString().toStdString();
    }
    // The root, actor, set and fanart hold child elements and are walked into. Everything else is
    // read as plain text, and readElementText raises an error on a child element, so a new kind of
    // container has to be added here.
    const bool leaf =
        path.back() != "actor" && path.back() != "set" && path.back() != "fanart" && path.size() > 1;
    const auto text = leaf ? reader.readElementText().toStdString() : std::string();
    // An element with attributes is stored twice: a uniqueid with type tmdb is found as "uniqueid"
    // and as "uniqueid[type=tmdb]". Containers are stored with an empty text.
    texts.emplace(key, text);
    if (!attributes.empty()) texts.emplace(key + "[" + attributes + "]", text);
    if (leaf) path.pop_back();
  }
  // atEnd() is also true after a parse error, so a broken file would otherwise look like a short
  // one.
  EXPECT_FALSE(reader.hasError()) << file << ": " << reader.errorString().toStdString();
  return texts;
}

// Returns the value only if the key occurs exactly once. Otherwise the result is a text such as
// "<0 values>" or "<2 values>", so a failed comparison prints how many there were.
std::string one(const std::multimap<std::string, std::string>& nfo, const std::string& key) {
  if (nfo.count(key) == 1) return nfo.find(key)->second;
  std::string text = "<";
  text += std::to_string(nfo.count(key));
  text += " values>";
  return text;
}

// A picture we wrote, without our mark.
std::string unmarked(const fs::path& file) {
  auto bytes = test_support::read_text(file);
  EXPECT_TRUE(folders::is_our_artwork(bytes)) << file;
  // The mark sits in a segment straight after the two-byte JPEG start marker: two bytes of segment
  // marker, two of length, then the mark itself. Cutting out those 4 bytes plus the mark leaves
  // the picture as it was before marking.
  return bytes.erase(2, 4 + folders::ARTWORK_MARK.size());
}

// Decodes from the bytes, so the file's extension plays no part. A picture that can't be decoded
// gives 0 by 0.
QSize image_size(const fs::path& file) {
  const auto bytes = test_support::read_text(file);
  QImage image;
  image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()));
  return image.size();
}

// The real-shapes titles of the test catalogue, with posters and backdrops.
class MediaServerFilesTest : public ::testing::Test {
 protected:
  MediaServerFilesTest() {
    imaging::set_poster_retry_sleeper_for_testing([](std::chrono::milliseconds) {});
  }
  // The title folder whose .imdb_id holds the id.
  fs::path folder_of(const std::string& imdb_id) const {
    // Finds the folder by its marker file and not by its name, so tests needn't know how titles
    // are turned into folder names.
    for (const auto& entry : fs::directory_iterator(library_.path()))
      if (fs::exists(entry.path() / ".imdb_id") &&
          test_support::read_text(entry.path() / ".imdb_id") == imdb_id)
        return entry.path();
    // The failure doesn't stop the test, so a path that shouldn't exist is returned and the checks
    // that follow fail on it too.
    ADD_FAILURE() << "no folder for " << imdb_id;
    return library_.path() / "missing";
  }
  // Always passes --yes, so a duplicate can't make the run wait for an answer.
  CommandRun build(std::vector<std::string> ids) {
    std::vector<std::string> args{"--save-path", library_.path().string(), "--yes"};
    args.insert(args.end(), ids.begin(), ids.end());
    return run_command<BuildCommand>(args);
  }
  static QSize catalogue_image(const std::string& name) {
    return image_size(test_support::standin_test_catalogue() / "images" / name);
  }

  test_support::ScopedAppData app_;
  test_support::StandinFixture standin_;
  test_support::TempDir library_;
};

TEST_F(MediaServerFilesTest, ASeriesGetsItsPicturesEpisodeGuideAndNamedSeasons) {
  const auto run = build({"tt2100002"});
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  const auto folder = folder_of("tt2100002");
  const auto nfo = read_nfo(folder / "tvshow.nfo");
  EXPECT_EQ(one(nfo, "episodeguide"), R"({"tmdb":"302","imdb":"tt2100002"})");
  EXPECT_EQ(one(nfo, "uniqueid[type=tmdb]"), "302");
  EXPECT_EQ(one(nfo, "uniqueid[type=imdb,default=true]"), "tt2100002");
  EXPECT_EQ(one(nfo, "premiered"), "2011-04-17");
  // The poster link asks for the w500 size and the fanart link for the original, which is why
  // fanart.jpg is compared with the full catalogue image below.
  EXPECT_EQ(one(nfo, "thumb[aspect=poster]"), standin_.base_url() + "/t/p/w500/iron_crown_poster_en1.jpg");
  EXPECT_EQ(one(nfo, "fanart/thumb"), standin_.base_url() + "/t/p/original/iron_crown_backdrop1.jpg");

  // The two files differ only by the mark, so once it is removed they must match byte for byte.
  EXPECT_EQ(unmarked(folder / "poster.jpg"), test_support::read_text(folder / "Iron Crown_1.jpg"))
      << "the decorated poster";
  EXPECT_EQ(image_size(folder / "fanart.jpg"), catalogue_image("iron_crown_backdrop1.jpg"))
      << "original size";
  for (int s = 1; s <= 3; ++s) {
    SCOPED_TRACE(s);
    const auto number = std::to_string(s);
    EXPECT_EQ(one(nfo, "namedseason[number=" + number + "]"), "فصل " + number);
    const auto season = folders::get_season_folder_name("Iron Crown", "sub", s);
    // Unlike the series poster, a season's thumb is a path relative to the title folder.
    EXPECT_EQ(one(nfo, "thumb[aspect=poster,type=season,season=" + number + "]"), season + "/poster.jpg");
    const auto picture = folder / common::utf8_path(season) / "poster.jpg";
    ASSERT_TRUE(fs::is_regular_file(picture));
    EXPECT_EQ(unmarked(picture),
              test_support::read_text(folder / common::utf8_path(season) / "foldericon.jpg"));
    // Compared with the mark still in place, as both copies carry it. The fixed "season0" prefix
    // works because the numbers here have one digit.
    EXPECT_EQ(test_support::read_text(folder / ("season0" + number + "-poster.jpg")),
              test_support::read_text(picture));
  }
}

// The credits fail for one film: its TMDB id comes from the find step all the same.
TEST_F(MediaServerFilesTest, FilmsKeepTheirIdsAndCollectionWhateverFailed) {
  // The credits request for this one film is answered with server errors, while its other requests
  // and the second film are left alone.
  standin_.server().set_fault("/3/movie/303/credits",
                              *standin::parse_fault("status=500,500,500,500,500,500"));
  const auto run = build({"tt2100003", "tt1000001"});
  ASSERT_EQ(run.code, EXIT_INCOMPLETE) << "filed, with gaps\n" << run.out << run.err;
  const auto harbour = folder_of("tt2100003");
  const auto film = read_nfo(harbour / "movie.nfo");
  EXPECT_EQ(one(film, "uniqueid[type=tmdb]"), "303");
  EXPECT_EQ(one(film, "premiered"), "2018-09-07");
  // A film outside any collection must have no set element at all, not an empty one.
  EXPECT_EQ(film.count("set/name"), 0u);
  EXPECT_EQ(image_size(harbour / "fanart.jpg"), catalogue_image("quiet_harbour_backdrop1.jpg"));
  EXPECT_EQ(image_size(harbour / "poster.jpg"), image_size(harbour / "Quiet Harbour_1.jpg"));

  const auto collected = folder_of("tt1000001");
  const auto in_set = read_nfo(collected / "movie.nfo");
  // The set element is a container, so its own text is empty; the check is that it occurs once
  // with this collection id.
  EXPECT_EQ(one(in_set, "set[tmdbcolid=900]"), "");
  EXPECT_EQ(one(in_set, "set/name"), "مجموعه آزمایشی");
  EXPECT_EQ(one(in_set, "uniqueid[type=tmdb]"), "101");
  EXPECT_EQ(one(in_set, "trailer"), "plugin://plugin.video.youtube/play/?video_id=abc123");
  EXPECT_EQ(one(in_set, "runtime"), "121");
  EXPECT_EQ(in_set.count("studio"), 1u) << "the nameless company names no studio";
  EXPECT_EQ(in_set.count("country"), 2u);
  EXPECT_FALSE(fs::exists(collected / "fanart.jpg")) << "its backdrop answers 404";
}

TEST_F(MediaServerFilesTest, TheDryRunListsThePictures) {
  const auto run =
      run_command<BuildCommand>({"--save-path", library_.path().string(), "--dry-run", "tt2100002"});
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  // The list mixes files of the title folder with one inside a season folder, so the dry run has
  // to show both levels.
  for (const auto* file :
       {"poster.jpg", "fanart.jpg", "Iron Crown Sub S03/poster.jpg", "season03-poster.jpg", "tvshow.nfo"})
    EXPECT_NE(run.out.find(file), std::string::npos) << file << "\n" << run.out;
  EXPECT_TRUE(fs::is_empty(library_.path()));
}

// A user's own poster.jpg outlives a re-render; a folder filed before the
// media servers' pictures gets them from --incomplete.
TEST_F(MediaServerFilesTest, RerenderKeepsTheUsersPictureAndFillsInTheMissingOnes) {
  ASSERT_EQ(build({"tt2100003"}).code, 0);
  const auto folder = folder_of("tt2100003");
  // Another film poster from the catalogue stands for the user's choice: a real picture, but
  // without the mark that is put on the program's own artwork.
  const std::string users = test_support::read_text(test_support::standin_test_catalogue() / "images" /
                                                    "quiet_harbour_poster_ja1.jpg");
  test_support::write_text(folder / "poster.jpg", users);
  const auto again = run_command<RerenderCommand>({common::path_utf8(folder)});
  ASSERT_EQ(again.code, 0) << again.out << again.err;
  EXPECT_EQ(test_support::read_text(folder / "poster.jpg"), users);

  // Removing the user's poster as well leaves all three files missing, like a folder filed before
  // they existed.
  for (const auto* name : {"fanart.jpg", "movie.nfo", "poster.jpg"}) fs::remove(folder / name);
  const auto repaired = run_command<RerenderCommand>({"--incomplete", library_.path().string()});
  ASSERT_EQ(repaired.code, 0) << repaired.out << repaired.err;
  EXPECT_NE(repaired.out.find("1 incomplete title folder(s)"), std::string::npos) << repaired.out;
  for (const auto* name : {"fanart.jpg", "movie.nfo", "poster.jpg"})
    EXPECT_TRUE(fs::is_regular_file(folder / name)) << name;
  // A second pass must find nothing to do, which shows that the repair cleared the condition that
  // had selected the folder.
  const auto complete = run_command<RerenderCommand>({"--incomplete", library_.path().string()});
  EXPECT_NE(complete.out.find("0 incomplete title folder(s)"), std::string::npos) << complete.out;
}

}  // namespace
}  // namespace vidorel::cli
