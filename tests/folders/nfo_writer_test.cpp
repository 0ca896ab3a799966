/*
 * Fills title folders through fill_title_folder, or writes a single file with title_nfo_xml and
 * write_nfo, then reads the NFO files back with an XML parser and compares the values. The record
 * builders film, series and collection_film differ in which fields they leave out, so absent
 * elements are checked as well as present ones. parse turns a file into a Parsed, whose lookups
 * find texts by their path below the root. The fixture's fill uses the fixture's own options and
 * log, so a test has to change options_ before it calls fill.
 */
#include "folders/nfo_writer.h"

#include <gtest/gtest.h>

#include <QXmlStreamReader>
#include <map>

#include "folders/batch_interaction.h"
#include "folders/batch_state.h"
#include "folders/folder_contents.h"
#include "folders/folder_naming.h"
#include "locale_guard.h"
#include "log_only_interaction.h"
#include "temp_dir.h"

namespace vidorel::folders {
namespace {

namespace fs = std::filesystem;
using metadata::TitleRecord;
using test_support::read_text;

// What a media server would read back: the root, each element's texts by
// path ("actor/name"), each uniqueid by type, and the comments.
struct Parsed {
  std::string root;
  // Keys leave out the root. A leaf with attributes is stored twice, so "thumb" counts thumbs of
  // every kind, while "thumb[aspect=poster]" counts those with exactly that attribute list.
  std::multimap<std::string, std::string> texts;
  std::map<std::string, std::pair<std::string, bool>> ids;  // type -> value, default
  std::vector<std::string> comments;
  std::vector<std::string> all(const std::string& path) const {
    std::vector<std::string> found;
    // Equal keys in a multimap keep their insertion order, so the texts come back in document
    // order and a test can compare whole lists.
    for (auto [it, end] = texts.equal_range(path); it != end; ++it) found.push_back(it->second);
    return found;
  }
  // Gives the text only when the path occurs exactly once. Otherwise it gives a marker such as "<0
  // values>" or "<2 values>", so a failed comparison shows the count and found[0] is not read from
  // an empty list.
  std::string one(const std::string& path) const {
    const auto found = all(path);
    return found.size() == 1 ? found[0] : "<" + std::to_string(found.size()) + " values>";
  }
};

// Walks the document token by token, with path holding the names of the open elements, root first.
// Malformed XML is reported as a failure that does not stop the test, and what was read up to that
// point is still returned.
Parsed parse(const fs::path& file) {
  const auto bytes = read_text(file);
  QXmlStreamReader reader(QByteArray::fromStdString(bytes));
  Parsed parsed;
  std::vector<std::string> path;
  QString uniqueid_type;
  bool uniqueid_default = false;
  while (!reader.atEnd()) {
    switch (reader.readNext()) {
      case QXmlStreamReader::Comment:
        parsed.comments.push_back(reader.text().toString().toStdString());
        break;
      case QXmlStreamReader::StartElement: {
        const auto name = reader.name().toString().toStdString();
        if (path.empty()) parsed.root = name;
        path.push_back(name);
        if (name == "uniqueid") {
          // Both attributes are copied before readElementText below, which moves the reader on to
          // the end tag and away from them.
          uniqueid_type = reader.attributes().value(QStringLiteral("type")).toString();
          uniqueid_default = reader.attributes().value(QStringLiteral("default")) == QStringLiteral("true");
        }
        std::string key;
        // Starting at 1 skips the root: the path movie, actor, name gives "actor/name".
        for (std::size_t i = 1; i < path.size(); ++i) key += (i > 1 ? "/" : "") + path[i];
        // An element with attributes is also found under "name[a=v,b=v]".
        std::string attributes;
        for (const auto& attribute : reader.attributes()) {
          if (!attributes.empty()) attributes += ',';
          attributes += attribute.name().toString().toStdString();
          attributes += '=';
          attributes += attribute.value().toString().toStdString();
        }
        // These three hold child elements, so the loop has to go on into them. readElementText
        // reports an error when it meets a child element, so a new container element must be added
        // to this list.
        const bool leaf = name != "actor" && name != "set" && name != "fanart";
        // A container has no text of its own, so its attributes are recorded with an empty text,
        // as in "set[tmdbcolid=7001]".
        if (path.size() >= 2 && !leaf && !attributes.empty())
          parsed.texts.emplace(key + "[" + attributes + "]", "");
        // Leaf elements: their whole text.
        if (path.size() >= 2 && leaf) {
          const auto text = reader.readElementText().toStdString();
          if (name == "uniqueid")
            parsed.ids[uniqueid_type.toStdString()] = {text, uniqueid_default};
          else
            parsed.texts.emplace(key, text);
          if (name != "uniqueid" && !attributes.empty())
            parsed.texts.emplace(key + "[" + attributes + "]", text);
          // readElementText has already consumed the end tag, so the EndElement case will not see
          // this leaf. Without the pop here, its name would stay in front of the keys that follow.
          path.pop_back();
        }
        break;
      }
      case QXmlStreamReader::EndElement:
        path.pop_back();
        break;
      default:
        break;
    }
  }
  EXPECT_FALSE(reader.hasError()) << file << ": " << reader.errorString().toStdString();
  return parsed;
}

// The crew is the same for every caller. Gil Hart holds two writing jobs, which lets a test check
// that a writer is named once, and Ada Stone is the only director here although film() names two.
Json credits(std::int64_t id, std::vector<std::pair<std::string, std::string>> cast) {
  // Starts as an array so that an empty cast stays [] and does not become null.
  Json members = Json::array();
  for (const auto& [name, role] : cast) members.push_back({{"name", name}, {"character", role}});
  Json crew = Json::array();
  crew.push_back({{"name", "Ada Stone"}, {"job", "Director"}, {"department", "Directing"}});
  crew.push_back({{"name", "Gil Hart"}, {"job", "Screenplay"}, {"department", "Writing"}});
  crew.push_back({{"name", "Gil Hart"}, {"job", "Story"}, {"department", "Writing"}});
  crew.push_back({{"name", "Ivy Moss"}, {"job", "Novel"}, {"department", "Writing"}});
  return {{"id", id}, {"cast", members}, {"crew", crew}};
}

constexpr const char* IMAGES = "https://image.tmdb.org/t/p/";

// The record with every element filled. The rating 7.56 has to be rounded to 7.6, "Keel & Co"
// needs escaping, Dan Eel has no role, and only the first of the two posters should be named.
TitleRecord film() {
  metadata::TitleRecordParts parts;
  parts.title_en = "The Lantern Keeper";
  parts.title_fa = "نگهبان فانوس";
  parts.genres = {"درام", "رمزآلود"};
  parts.trailer_urls = {"https://www.youtube.com/watch?v=abc123"};
  parts.release_year = "2021";
  parts.rating = 7.56;
  parts.overview = "مردی تنها در جزیره‌ای دورافتاده.";
  parts.director = "Ada Stone, Ben Reed";
  parts.actors = "Cara Dune, Dan Eel";
  parts.credits_data = credits(5001, {{"Cara Dune", "Keeper"}, {"Dan Eel", ""}});
  parts.poster_urls = {std::string(IMAGES) + "w500/lantern.jpg", std::string(IMAGES) + "w500/other.jpg"};
  parts.runtime = 118;
  parts.vote_count = 2048;
  parts.production_company = "Harbour Light Films, Keel & Co";
  parts.country = "ایرلند, انگلستان";
  parts.tmdb_id = 5001;
  parts.release_date = "2021-10-08";
  parts.backdrop_url = std::string(IMAGES) + "original/lantern_backdrop.jpg";
  parts.studios = {"Harbour Light Films", "Keel & Co"};
  parts.countries = {"ایرلند", "انگلستان"};
  return TitleRecord(metadata::make_title_record(parts));
}

// A record with gaps: no overview, no runtime, no poster and no credits. The whole rating 8 must
// still be written with its decimal, as 8.0.
TitleRecord series() {
  metadata::TitleRecordParts parts;
  parts.title_en = "Salt Roads";
  parts.title_fa = "جاده‌های نمک";
  parts.media_type = "tv";
  parts.number_of_seasons = 3;
  parts.release_year = "2019";
  parts.rating = 8;
  parts.actors = "Eve Fox";  // no credits kept: the record's names
  parts.credits_data = Json::object();
  parts.tmdb_id = 6001;  // the find step's, though the credits failed
  parts.release_date = "2019-03-02";
  return TitleRecord(metadata::make_title_record(parts));
}

// Year, rating and trailer stay unset, so their elements must be missing from the file and not
// written empty.
TitleRecord collection_film() {
  metadata::TitleRecordParts parts;
  parts.title_en = "Northern Star II";
  parts.title_fa = "";  // none: the English title stands in
  parts.collection_id = 7001;
  parts.collection_name = "Northern Star Collection";
  parts.collection_name_fa = "مجموعه ستاره شمالی";
  parts.credits_data = credits(5012, {});
  parts.tmdb_id = 5012;
  return TitleRecord(metadata::make_title_record(parts));
}

class NfoWriterTest : public ::testing::Test {
 protected:
  // Runs the real folder step on a folder it creates first. Callers look at the files and the log
  // lines, not at the result. An empty id is allowed, and the marker test depends on that.
  FolderFillResult fill(const TitleRecord& record, const fs::path& folder, const std::string& id,
                        bool collection_title = false) {
    fs::create_directories(folder);
    FolderJob job{record, folder, "sub", collection_title, id, std::nullopt};
    return fill_title_folder(job, options_, ui_, [] {});
  }

  test_support::ScopedAppData app_;
  test_support::TempDir library_;
  // The defaults have NFO writing switched on; the option test turns it off before filling.
  BatchOptions options_;
  BatchState state_;
  LogOnly ui_;
};

// The folder step writes movie.nfo with every field, and the numbers keep
// their point under a comma-decimal locale.
TEST_F(NfoWriterTest, AFilmFolderGetsAMovieNfoAMediaServerReads) {
  // The guard has to outlive fill, because the rating is formatted there. If the locale were not
  // installed the test would prove nothing, so the next line stops it.
  test_support::LocaleGuard comma(test_support::COMMA_DECIMAL_LOCALE);
  ASSERT_TRUE(comma.active()) << "scripts/setup generates " << test_support::COMMA_DECIMAL_LOCALE;
  const auto folder = library_ / "film";
  fill(film(), folder, "tt9000001");
  ASSERT_TRUE(fs::is_regular_file(folder / "movie.nfo"));
  EXPECT_FALSE(fs::exists(folder / "tvshow.nfo"));
  const auto nfo = parse(folder / "movie.nfo");
  EXPECT_EQ(nfo.root, "movie");
  EXPECT_EQ(nfo.comments, std::vector<std::string>{std::string(NFO_GENERATOR)});
  EXPECT_EQ(nfo.one("title"), "نگهبان فانوس");
  EXPECT_EQ(nfo.one("originaltitle"), "The Lantern Keeper");
  EXPECT_EQ(nfo.one("year"), "2021");
  EXPECT_EQ(nfo.one("rating"), "7.6");
  EXPECT_EQ(nfo.one("plot"), "مردی تنها در جزیره‌ای دورافتاده.");
  EXPECT_EQ(nfo.all("genre"), (std::vector<std::string>{"درام", "رمزآلود"}));
  EXPECT_EQ(nfo.all("director"), (std::vector<std::string>{"Ada Stone", "Ben Reed"}));
  EXPECT_EQ(nfo.all("actor/name"), (std::vector<std::string>{"Cara Dune", "Dan Eel"}));
  // One role for two actors: the empty role writes no element, while the order numbers below still
  // count both actors.
  EXPECT_EQ(nfo.all("actor/role"), (std::vector<std::string>{"Keeper"}));
  EXPECT_EQ(nfo.all("actor/order"), (std::vector<std::string>{"0", "1"}));
  EXPECT_EQ(nfo.ids.at("imdb"), std::make_pair(std::string("tt9000001"), true));
  EXPECT_EQ(nfo.ids.at("tmdb"), std::make_pair(std::string("5001"), false));
  EXPECT_TRUE(nfo.all("set/name").empty());
  EXPECT_TRUE(nfo.all("episodeguide").empty()) << "a series' element";
  EXPECT_EQ(nfo.one("trailer"), "plugin://plugin.video.youtube/play/?video_id=abc123");
  EXPECT_EQ(nfo.one("premiered"), "2021-10-08");
  EXPECT_EQ(nfo.one("runtime"), "118");
  EXPECT_EQ(nfo.one("votes"), "2048");
  EXPECT_EQ(nfo.all("credits"), (std::vector<std::string>{"Gil Hart", "Ivy Moss"})) << "each writer once";
  EXPECT_EQ(nfo.all("studio"), (std::vector<std::string>{"Harbour Light Films", "Keel & Co"}));
  EXPECT_EQ(nfo.all("country"), (std::vector<std::string>{"ایرلند", "انگلستان"}));
  EXPECT_EQ(nfo.one("thumb[aspect=poster]"), std::string(IMAGES) + "w500/lantern.jpg");
  EXPECT_EQ(nfo.one("fanart/thumb"), std::string(IMAGES) + "original/lantern_backdrop.jpg");
  EXPECT_TRUE(nfo.all("namedseason").empty());
  EXPECT_TRUE(ui_.has_line_with("NFO", "movie.nfo"));
}

TEST_F(NfoWriterTest, ASeriesGetsATvshowNfoAndASeasonNfoInEachSeasonFolder) {
  const auto folder = library_ / "series";
  fill(series(), folder, "tt9000002");
  ASSERT_FALSE(fs::exists(folder / "movie.nfo"));
  const auto show = parse(folder / "tvshow.nfo");
  EXPECT_EQ(show.root, "tvshow");
  EXPECT_EQ(show.one("title"), "جاده‌های نمک");
  EXPECT_EQ(show.one("rating"), "8.0");
  EXPECT_TRUE(show.all("plot").empty()) << "no overview: no placeholder plot";
  // The credits are an empty object, so this name can only come from the record's actors text.
  EXPECT_EQ(show.all("actor/name"), std::vector<std::string>{"Eve Fox"});
  EXPECT_EQ(show.ids.at("imdb").first, "tt9000002");
  EXPECT_EQ(show.ids.at("tmdb").first, "6001");
  // Compared as plain text, so the order of the two keys and the lack of spaces matter too.
  EXPECT_EQ(show.one("episodeguide"), R"({"tmdb":"6001","imdb":"tt9000002"})");
  EXPECT_EQ(show.one("premiered"), "2019-03-02") << "Kodi's only source of a series' year";
  EXPECT_EQ(show.one("year"), "2019");
  EXPECT_TRUE(show.all("runtime").empty()) << "a series has none";
  EXPECT_TRUE(show.all("thumb").empty()) << "no poster, no picture to name";
  for (int s = 1; s <= 3; ++s)
    EXPECT_EQ(show.one("namedseason[number=" + std::to_string(s) + "]"), "فصل " + std::to_string(s));
  for (int s = 1; s <= 3; ++s) {
    const auto season_folder = folder / common::utf8_path(get_season_folder_name("Salt Roads", "sub", s));
    const auto season = parse(season_folder / "season.nfo");
    EXPECT_EQ(season.root, "season");
    EXPECT_EQ(season.one("season"), std::to_string(s));
    EXPECT_EQ(season.one("seasonnumber"), std::to_string(s));
    EXPECT_EQ(season.one("title"), "فصل " + std::to_string(s));
    EXPECT_EQ(season.comments, std::vector<std::string>{std::string(NFO_GENERATOR)});
  }
}

TEST_F(NfoWriterTest, ACollectionFilmNamesItsSetAndFallsBackToTheEnglishTitle) {
  const auto folder = library_ / "collection film";
  fill(collection_film(), folder, "tt9000012", true);
  const auto nfo = parse(folder / "movie.nfo");
  EXPECT_EQ(nfo.one("title"), "Northern Star II");
  EXPECT_EQ(nfo.one("originaltitle"), "Northern Star II");
  EXPECT_EQ(nfo.one("set/name"), "مجموعه ستاره شمالی");
  // An empty string here means exactly one set element carries this attribute; with none, one()
  // would give "<0 values>".
  EXPECT_EQ(nfo.one("set[tmdbcolid=7001]"), "");
  EXPECT_TRUE(nfo.all("year").empty());
  EXPECT_TRUE(nfo.all("rating").empty());
  EXPECT_TRUE(nfo.all("trailer").empty());
  EXPECT_EQ(nfo.ids.at("tmdb").first, "5012");
}

TEST_F(NfoWriterTest, TheSeasonPicturesAndTheUsersOwnPosterAreNamedAsTheFolderHasThem) {
  metadata::TitleRecordParts parts;
  parts.title_en = "Salt Roads";
  parts.media_type = "tv";
  parts.number_of_seasons = 3;
  parts.poster_urls = {std::string(IMAGES) + "w500/salt.jpg"};
  const TitleRecord record(metadata::make_title_record(parts));
  struct Case {
    const char* name;
    // The position in the list gives the season: entry 0 is season 1. An empty string means that
    // season has no picture, and seasons past the end of the list have none either.
    NfoArtwork artwork;
    // Counts the title's poster and the season pictures together: the first case has one poster
    // plus seasons 1 and 3, and the second has season 1 alone.
    std::size_t thumbs;
  } cases[] = {
      {"TMDB's poster", {false, {"Salt Roads Sub S01/poster.jpg", "", "Salt Roads Sub S03/poster.jpg"}}, 3},
      {"the user's own poster", {true, {"Salt Roads Sub S01/poster.jpg"}}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = library_ / "tvshow.nfo";
    // Both cases write the same path, so the second one also shows that our own earlier file is
    // replaced.
    ASSERT_EQ(write_nfo(file, title_nfo_xml(record, "tt1", c.artwork)), NfoWrite::written);
    const auto nfo = parse(file);
    EXPECT_EQ(nfo.all("thumb").size(), c.thumbs);
    // The key matches the full attribute list, so season pictures, which also carry type and
    // season, are not counted here.
    EXPECT_EQ(nfo.all("thumb[aspect=poster]").size(), c.artwork.custom_poster ? 0u : 1u);
    EXPECT_EQ(nfo.one("thumb[aspect=poster,type=season,season=1]"), "Salt Roads Sub S01/poster.jpg");
    EXPECT_TRUE(nfo.all("thumb[aspect=poster,type=season,season=2]").empty()) << "no picture, none named";
  }
}

TEST(YoutubePluginUrlTest, OnlyYouTubeWatchAddressesPlay) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://www.youtube.com/watch?v=abc123", "plugin://plugin.video.youtube/play/?video_id=abc123"},
      {"https://youtube.com/watch?feature=share&v=x_Y-9",
       "plugin://plugin.video.youtube/play/?video_id=x_Y-9"},
      {"https://vimeo.com/watch?v=abc123", ""},
      {"https://www.youtube.com/embed/abc123", ""},
      {"https://www.youtube.com/watch?v=", ""},
      {"not an address", ""},
  };
  for (const auto& [watch, plugin] : cases) EXPECT_EQ(youtube_plugin_url(watch), plugin) << watch;
}

TEST_F(NfoWriterTest, MarkupCharactersAndPersianTextComeBackAsWritten) {
  metadata::TitleRecordParts parts;
  parts.title_en = "Tom & Jerry <Live> \"Q\"";
  parts.title_fa = "تام و جری & <دوستان>";
  // Holds "]]>", which XML does not allow unescaped in text, and "-->", which must not disturb the
  // generator comment.
  parts.overview = "a < b && c > d ]]> -->";
  parts.genres = {"کمدی & خانوادگی"};
  // No comma in the name, because the director text is split at commas: "Ada Stone, Ben Reed" in
  // film() becomes two elements.
  parts.director = "O'Neil <Jr>";
  const TitleRecord record(metadata::make_title_record(parts));
  const auto file = library_ / "movie.nfo";
  ASSERT_EQ(write_nfo(file, title_nfo_xml(record, "tt1")), NfoWrite::written);
  const auto nfo = parse(file);
  EXPECT_EQ(nfo.one("title"), parts.title_fa);
  EXPECT_EQ(nfo.one("originaltitle"), parts.title_en);
  EXPECT_EQ(nfo.one("plot"), parts.overview);
  EXPECT_EQ(nfo.one("genre"), parts.genres[0]);
  EXPECT_EQ(nfo.one("director"), parts.director);
  EXPECT_EQ(nfo.comments.size(), 1u) << "the plot's \"-->\" opens no comment";
}

// A file the user wrote stays byte for byte, and the log says why; our own
// file is brought up to date on the next run.
TEST_F(NfoWriterTest, AHandWrittenNfoSurvivesARerun) {
  const auto folder = library_ / "film";
  fs::create_directories(folder);
  // Carries no generator comment, unlike the files the folder step writes itself.
  const std::string mine = "<?xml version=\"1.0\"?>\n<movie><title>My cut</title></movie>\n";
  test_support::write_text(folder / "movie.nfo", mine);
  fill(film(), folder, "tt9000001");
  EXPECT_EQ(read_text(folder / "movie.nfo"), mine);
  EXPECT_TRUE(ui_.has_line_with("⚠️", "movie.nfo"));
  EXPECT_TRUE(ui_.has_line_with("برنامهٔ دیگری", "دست نخورد"));

  // Clears the warnings from the first fill, so the last check of this test sees only lines logged
  // from here on.
  ui_.lines.clear();
  fs::remove(folder / "movie.nfo");
  fill(film(), folder, "tt9000001");
  ASSERT_EQ(parse(folder / "movie.nfo").one("year"), "2021");
  // This record has a title and little else, so finding "Renamed" below means the file was written
  // anew from it.
  metadata::TitleRecordParts parts;
  parts.title_en = "Renamed";
  fill(TitleRecord(metadata::make_title_record(parts)), folder, "tt9000001");
  EXPECT_EQ(parse(folder / "movie.nfo").one("originaltitle"), "Renamed") << "ours is rewritten";
  EXPECT_FALSE(ui_.has_line_with("⚠️", "movie.nfo"));
}

// With an empty id in the job, the uniqueid has to come from the .imdb_id file that was already in
// the folder.
TEST_F(NfoWriterTest, AFolderFilledWithoutAnIdTakesItFromItsMarker) {
  const auto folder = library_ / "film";
  fs::create_directories(folder);
  test_support::write_text(folder / ".imdb_id", "tt9000001");
  fill(film(), folder, "");
  EXPECT_EQ(parse(folder / "movie.nfo").ids.at("imdb").first, "tt9000001");
}

TEST_F(NfoWriterTest, TheOptionOffWritesNone) {
  options_.nfo = false;
  const auto folder = library_ / "series";
  // A series is used because it would otherwise write a tvshow.nfo and season files in subfolders,
  // which the recursive walk below would find.
  fill(series(), folder, "tt9000002");
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    EXPECT_NE(entry.path().extension(), ".nfo") << entry.path();
}

}  // namespace
}  // namespace vidorel::folders
