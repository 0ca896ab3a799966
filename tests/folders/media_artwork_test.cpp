/*
 * Checks the pictures and .nfo files that write_media_files puts beside a series for media
 * servers. The fixture lays out a library folder with a poster and one season icon, and each test
 * calls write() and looks at what is on disk. Copies carry a mark that is_our_artwork recognises;
 * the mark decides whether a later write may replace a picture. Tests change the source pictures
 * between writes, and since each has its own size, the size of a copy tells which source it came
 * from.
 */
#include "folders/media_artwork.h"

#include <gtest/gtest.h>

#include <QImage>

#include "folders/folder_naming.h"
#include "imaging/raster.h"
#include "log_only_interaction.h"
#include "temp_dir.h"

namespace vidorel::folders {
namespace {

namespace fs = std::filesystem;
using metadata::TitleRecord;
using test_support::read_text;
using test_support::write_text;

std::string jpeg(int width, int height, QColor colour) {
  QImage image(width, height, QImage::Format_RGB888);
  image.fill(colour);
  return imaging::encode_jpeg(image, 90).toStdString();
}

// The picture as it was before we marked it; "" when it carries no mark.
std::string unmarked(const fs::path& file) {
  // Cuts 4 + ARTWORK_MARK.size() bytes starting at offset 2, which leaves the source picture byte
  // for byte. The empty result for an unmarked file equals no real picture, so a comparison with
  // the source fails when the mark is absent.
  auto bytes = read_text(file);
  if (!is_our_artwork(bytes)) return {};
  return bytes.erase(2, 4 + ARTWORK_MARK.size());
}

// Decodes the bytes themselves, so the file's extension plays no part; a missing or broken picture
// gives 0x0.
QSize size_of(const fs::path& file) {
  QImage image;
  const auto bytes = read_text(file);
  image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()));
  return image.size();
}

// A series with two season folders; no addresses, so nothing is fetched.
TitleRecord two_season_series() {
  metadata::TitleRecordParts parts;
  parts.title_en = "Salt Roads";
  parts.media_type = "tv";
  parts.number_of_seasons = 2;
  return TitleRecord(metadata::make_title_record(parts));
}

// Season 1 has an icon and season 2 has only its folder, so each write meets both a season with a
// picture and one without.
class MediaArtworkTest : public ::testing::Test {
 protected:
  MediaArtworkTest() {
    // Also creates folder_, the parent of both, which the poster written next needs.
    for (int s = 1; s <= 2; ++s) fs::create_directories(season(s));
    write_text(folder_ / POSTER, jpeg(532, 782, Qt::darkBlue));
    write_text(season(1) / "foldericon.jpg", jpeg(500, 750, Qt::darkRed));
  }
  fs::path season(int s) const {
    return folder_ / common::utf8_path(get_season_folder_name("Salt Roads", "sub", s));
  }
  MediaFilesResult write(bool only_missing = false) {
    FolderJob job{record_, folder_, "sub", false, "tt9000002", std::nullopt};
    return write_media_files(job, options_, POSTER, ui_, only_missing);
  }

  static constexpr const char* POSTER = "Salt Roads_1.jpg";
  test_support::ScopedAppData app_;
  test_support::TempDir library_;
  // Built from library_, so it must stay declared after it: members are initialised in the order
  // they are declared.
  fs::path folder_ = library_ / "Salt Roads";
  TitleRecord record_ = two_season_series();
  BatchOptions options_;
  LogOnly ui_;
};

TEST_F(MediaArtworkTest, ThePosterAndTheSeasonPicturesAreCopiedUnderTheServersNames) {
  const auto result = write();
  EXPECT_EQ(result.write_failures, 0);
  EXPECT_EQ(unmarked(folder_ / "poster.jpg"), read_text(folder_ / POSTER)) << "the poster, marked as ours";
  EXPECT_EQ(size_of(folder_ / "poster.jpg"), QSize(532, 782));
  EXPECT_EQ(unmarked(season(1) / "poster.jpg"), read_text(season(1) / "foldericon.jpg"));
  EXPECT_EQ(size_of(season(1) / "poster.jpg"), QSize(500, 750));
  EXPECT_EQ(unmarked(folder_ / "season01-poster.jpg"), read_text(season(1) / "foldericon.jpg"))
      << "Kodi's name";
  EXPECT_FALSE(fs::exists(season(2) / "poster.jpg")) << "no picture for it, no address to fetch";
  EXPECT_FALSE(fs::exists(folder_ / "season02-poster.jpg"));
  EXPECT_FALSE(fs::exists(folder_ / "fanart.jpg")) << "no backdrop";
  EXPECT_FALSE(fs::is_symlink(folder_ / "poster.jpg"));
  // With a link, changing one name's content would change the other's; a count of 1 shows that the
  // poster and its copy are separate files.
  EXPECT_EQ(fs::hard_link_count(folder_ / "poster.jpg"), 1u) << "a copy, not a link";

  const auto nfo = read_text(folder_ / "tvshow.nfo");
  EXPECT_NE(
      nfo.find("<thumb aspect=\"poster\" type=\"season\" season=\"1\">Salt Roads Sub S01/poster.jpg</thumb>"),
      std::string::npos)
      << nfo;
  // The .nfo may name only pictures that exist, and season 2 got none.
  EXPECT_EQ(nfo.find("season=\"2\">"), std::string::npos) << nfo;
  EXPECT_FALSE(is_our_artwork(read_text(folder_ / POSTER))) << "the poster itself is left as it was";
}

// Ours are brought up to date; a picture of our names that we did not write,
// or that was changed since, stays byte for byte.
TEST_F(MediaArtworkTest, OnlyThePicturesWeWroteAreReplaced) {
  // Encoded without the mark, so it counts as the user's picture although it bears a name that we
  // write.
  const auto users = jpeg(300, 450, Qt::green);
  write_text(folder_ / "poster.jpg", users);
  write();
  EXPECT_EQ(read_text(folder_ / "poster.jpg"), users);
  EXPECT_TRUE(ui_.has_line_with("⚠️", "poster.jpg"));
  // One picture that has to stay does not keep the others from being written.
  EXPECT_EQ(unmarked(season(1) / "poster.jpg"), read_text(season(1) / "foldericon.jpg"));

  // A new season icon replaces our season picture.
  write_text(season(1) / "foldericon.jpg", jpeg(400, 600, Qt::yellow));
  // The season picture still carries our mark from the first write, so it goes from 500x750 to
  // 400x600.
  write();
  EXPECT_EQ(size_of(season(1) / "poster.jpg"), QSize(400, 600));

  // The user puts their own picture over ours: it stays.
  write_text(season(1) / "poster.jpg", users);
  write_text(season(1) / "foldericon.jpg", jpeg(200, 300, Qt::cyan));
  // Drops the warnings of the earlier writes, so the check below sees only lines from the next
  // one.
  ui_.lines.clear();
  write();
  EXPECT_EQ(read_text(season(1) / "poster.jpg"), users);
  EXPECT_TRUE(ui_.has_line_with("⚠️", "poster.jpg"));
}

TEST_F(MediaArtworkTest, ARepairWritesOnlyWhatIsMissing) {
  write();
  fs::remove(folder_ / "poster.jpg");
  fs::remove(season(1) / "season.nfo");
  const auto nfo_before = read_text(folder_ / "tvshow.nfo");
  // Changes the source of a picture that is still in place. A full write would turn the copy into
  // 200x300; a repair has to leave it at 500x750.
  write_text(season(1) / "foldericon.jpg", jpeg(200, 300, Qt::cyan));
  const auto result = write(true);
  EXPECT_EQ(result.written, (std::vector<std::string>{"poster.jpg", "Salt Roads Sub S01/season.nfo",
                                                      "Salt Roads Sub S02/season.nfo"}));
  EXPECT_TRUE(fs::is_regular_file(folder_ / "poster.jpg"));
  EXPECT_EQ(size_of(season(1) / "poster.jpg"), QSize(500, 750)) << "there already: left";
  EXPECT_EQ(read_text(folder_ / "tvshow.nfo"), nfo_before);
}

// The names come from the record alone, with no folder on disk: poster and backdrop first, then
// two names per season, which makes 2 + 2 * 2 = 6 for two seasons. The mode shapes the season
// folder names.
TEST(MediaArtworkFilesTest, TheListNamesWhatAFolderGets) {
  metadata::TitleRecordParts parts;
  parts.title_en = "Salt Roads";
  parts.media_type = "tv";
  parts.number_of_seasons = 2;
  parts.poster_urls = {"https://image.tmdb.org/t/p/w500/a.jpg"};
  parts.backdrop_url = "https://image.tmdb.org/t/p/original/b.jpg";
  const TitleRecord series(metadata::make_title_record(parts));
  EXPECT_EQ(media_artwork_files(series, "dub", true),
            (std::vector<std::string>{"poster.jpg", "fanart.jpg", "Salt Roads Dub S01/poster.jpg",
                                      "season01-poster.jpg", "Salt Roads Dub S02/poster.jpg",
                                      "season02-poster.jpg"}));
  // A record without any details has no pictures to name.
  EXPECT_TRUE(media_artwork_files(TitleRecord(metadata::make_title_record({})), "sub", false).empty());
}

}  // namespace
}  // namespace vidorel::folders
