/*
 * Puts the poster, fanart and season pictures into a title folder, then the NFO files that refer
 * to them. write_media_files() builds an ArtworkWriter, whose run() must do the season pictures
 * before the NFO, because the paths season_posters() returns are what the NFO names. Pictures pass
 * may_write(), which protects files without the program's mark, and then write_picture(), which
 * adds that mark. Results gather in result_, and a file that fails does not stop the ones after
 * it.
 */
#include "folders/media_artwork.h"

#include <QByteArray>
#include <QImage>
#include <algorithm>
#include <cstdio>
#include <system_error>

#include "common/atomic_file.h"
#include "common/log.h"
#include "common/text.h"
#include "folders/folder_naming.h"
#include "folders/markers.h"
#include "folders/nfo_writer.h"
#include "imaging/image_fetch.h"
#include "imaging/raster.h"

namespace vidorel::folders {
namespace {

namespace fs = std::filesystem;
using metadata::TitleRecord;

constexpr std::chrono::seconds IMAGE_TIMEOUT{15};
constexpr int ARTWORK_QUALITY = 90;

// Only the three leading bytes are compared; nothing is decoded here.
bool is_jpeg(std::string_view bytes) { return bytes.size() > 3 && bytes.substr(0, 3) == "\xFF\xD8\xFF"; }

// A fetched picture as JPEG bytes: TMDB's JPEG unchanged, anything else that
// decodes re-encoded; "" when the answer is no picture.
std::string jpeg_of_answer(const common::HttpResponse& answer) {
  if (answer.status != 200 || answer.body.empty()) return {};
  if (is_jpeg(answer.body)) return answer.body;
  QImage image;
  if (!image.loadFromData(reinterpret_cast<const uchar*>(answer.body.data()),
                          static_cast<qsizetype>(answer.body.size())))
    return {};
  // JPEG holds no transparency, so the picture is brought to plain 24-bit RGB before encoding.
  const QByteArray encoded =
      imaging::encode_jpeg(image.convertToFormat(QImage::Format_RGB888), ARTWORK_QUALITY);
  return encoded.toStdString();
}

// The picture with our comment segment right after the JPEG's start; a
// picture that is no JPEG is re-encoded first. "" when it is no picture.
std::string marked_jpeg(std::string bytes) {
  if (!is_jpeg(bytes)) {
    QImage image;
    if (bytes.empty() || !image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                                             static_cast<qsizetype>(bytes.size())))
      return {};
    bytes = imaging::encode_jpeg(image.convertToFormat(QImage::Format_RGB888), ARTWORK_QUALITY).toStdString();
  }
  // A picture that already has the mark is returned as it is, so copying a marked season picture
  // to its Kodi name does not add a second comment.
  if (is_our_artwork(bytes)) return bytes;
  // A JPEG segment's length counts its own two bytes but not the FF FE before them. The mark has
  // 21 characters, so the length is 23, stored high byte first as 00 17, and the whole segment
  // takes 25 bytes. It goes in at offset 2, right behind the FF D8 that opens the picture.
  const auto length = ARTWORK_MARK.size() + 2;
  std::string segment = "\xFF\xFE";
  segment += static_cast<char>(length >> 8);
  segment += static_cast<char>(length & 0xFF);
  segment += ARTWORK_MARK;
  return bytes.insert(2, segment);
}

// The writer and media_artwork_files() both get season folder names here, so the listed paths and
// the written ones agree.
std::string season_folder_name(const TitleRecord& record, const std::string& mode, int season) {
  return get_season_folder_name(record.title_en(), mode, season);
}

// Gives 0 for a film and for a missing, zero or negative count, so the season loops simply do not
// run. The cap is applied before the value is narrowed to int.
int season_count(const TitleRecord& record) {
  const auto seasons = record.is_series() ? record.number_of_seasons() : std::nullopt;
  return seasons && *seasons > 0 ? static_cast<int>(std::min(*seasons, MAX_SEASON_FOLDERS)) : 0;
}

// Serves one title folder. It holds references to the job, options and ui, which must outlive it,
// and result_ grows as the steps run, so a second run() would add to the first one's lists.
class ArtworkWriter {
 public:
  ArtworkWriter(const FolderJob& job, const BatchOptions& options, BatchInteraction& ui, bool only_missing)
      : job_(job), record_(job.record), options_(options), ui_(ui), only_missing_(only_missing) {}

  MediaFilesResult run(const std::string& poster_file);

 private:
  void title_poster(const std::string& poster_file);
  void fanart();
  std::vector<std::string> season_posters();
  void nfo_files(const std::vector<std::string>& season_posters);
  void write_nfo_file(const fs::path& file, const std::string& xml);
  bool may_write(const std::string& relative);
  void write_picture(const std::string& relative, const std::string& picture);
  void report_failure(const std::string& relative, const std::string& error);
  fs::path path_of(const std::string& relative) const { return job_.folder / common::utf8_path(relative); }

  const FolderJob& job_;
  const TitleRecord& record_;
  const BatchOptions& options_;
  BatchInteraction& ui_;
  const bool only_missing_;
  MediaFilesResult result_;
};

MediaFilesResult ArtworkWriter::run(const std::string& poster_file) {
  title_poster(poster_file);
  fanart();
  const auto seasons = season_posters();
  nfo_files(seasons);
  if (!result_.written.empty()) {
    std::string names;
    for (const auto& name : result_.written) names += (names.empty() ? "" : "، ") + name;
    ui_.log("فایل‌های مدیاسرور نوشته شد: " + common::ltr_isolated(names));
  }
  return result_;
}

// Missing: ours to write. There: ours to replace only when it is still the
// file we wrote, and never with only_missing.
bool ArtworkWriter::may_write(const std::string& relative) {
  std::error_code ec;
  const auto file = path_of(relative);
  // symlink_status() does not follow links, so a link whose target is gone still counts as
  // present.
  if (!fs::exists(fs::symlink_status(file, ec))) return true;
  if (only_missing_) return false;
  std::string bytes;
  // A symbolic link is no regular file here, so it is kept even when it points to a marked
  // picture.
  if (fs::is_regular_file(fs::symlink_status(file, ec)) && common::read_file(file, bytes) &&
      is_our_artwork(bytes))
    return true;
  result_.kept.push_back(relative);
  const auto line = "⚠️ فایل " + common::ltr_isolated(common::path_utf8(file)) +
                    " را کاربر یا برنامهٔ دیگری نوشته است؛ دست نخورد.";
  common::log_warning(line);
  ui_.log(line);
  return false;
}

void ArtworkWriter::report_failure(const std::string& relative, const std::string& error) {
  ++result_.write_failures;
  const auto line =
      "❌ نوشتن " + common::ltr_isolated(common::path_utf8(path_of(relative))) + " ناموفق بود: " + error;
  common::log_error(line);
  ui_.log(line);
}

void ArtworkWriter::write_picture(const std::string& relative, const std::string& picture) {
  const auto jpeg = marked_jpeg(picture);
  // Bytes that do not decode as a picture end here quietly and do not count as a write failure.
  if (jpeg.empty()) return;
  std::string error;
  if (!common::write_file_atomically(path_of(relative), jpeg, &error)) {
    report_failure(relative, error);
    return;
  }
  result_.written.push_back(relative);
  common::log_info("تصویر مدیاسرور نوشته شد: " + common::path_utf8(path_of(relative)));
}

// The decorated poster, or the user's own when one was used.
void ArtworkWriter::title_poster(const std::string& poster_file) {
  std::string bytes;
  // poster_file is relative to the title folder, like the other names passed to path_of().
  if (poster_file.empty() || !common::read_file(path_of(poster_file), bytes) || bytes.empty()) return;
  const std::string relative(POSTER_ART);
  if (may_write(relative)) write_picture(relative, bytes);
}

// The first backdrop at its original size, not the composite.
void ArtworkWriter::fanart() {
  const auto url = record_.backdrop_url();
  const std::string relative(FANART_ART);
  // may_write() is asked last because it records and reports a kept file, which matters only when
  // there is a picture to fetch. It still comes before the fetch, so a kept file costs no
  // download.
  if (url.empty() || !options_.image_route || !may_write(relative)) return;
  const auto jpeg = jpeg_of_answer(imaging::fetch_image(url, IMAGE_TIMEOUT, *options_.image_route));
  if (jpeg.empty()) {
    common::log_error("تصویر پس‌زمینه دریافت نشد: " + url);
    return;
  }
  write_picture(relative, jpeg);
}

// Each season folder's picture: the one the season icon was made from, else
// the same choice of address fetched now; and its copy as Kodi names it. The
// paths of the pictures in the season folders.
std::vector<std::string> ArtworkWriter::season_posters() {
  const auto count = season_count(record_);
  // Slot s - 1 belongs to season s, and a season without a picture leaves its slot empty, so
  // positions stay true. With three seasons and no folder for the second, slots 0 and 2 are filled
  // and the NFO names pictures for seasons 1 and 3.
  std::vector<std::string> named(static_cast<std::size_t>(count));
  const auto urls = record_.poster_urls();
  for (int s = 1; s <= count; ++s) {
    const auto folder_name = season_folder_name(record_, job_.mode, s);
    std::error_code ec;
    if (!fs::is_directory(path_of(folder_name), ec)) continue;
    const auto relative = folder_name + "/" + std::string(POSTER_ART);
    if (may_write(relative)) {
      std::string jpeg;
      if (!common::read_file(path_of(folder_name) / "foldericon.jpg", jpeg) && !urls.empty() &&
          options_.image_route)
        jpeg = jpeg_of_answer(
            imaging::fetch_image(season_poster_url(urls, s), IMAGE_TIMEOUT, *options_.image_route));
      if (!jpeg.empty()) write_picture(relative, jpeg);
    }
    // The check is on the disk, not on whether this run wrote the file: a kept picture of the
    // user's, or one from an earlier run, is named in the NFO as well.
    if (!fs::is_regular_file(path_of(relative), ec)) continue;
    named[static_cast<std::size_t>(s - 1)] = relative;
    // Kodi finds a season's picture only under this name in the series folder.
    const auto kodi_name = kodi_season_poster_name(s);
    // The Kodi copy is read back from the season folder, so both show the same picture. If that
    // one is the user's and has no mark, the copy still gets it from write_picture().
    std::string bytes;
    if (may_write(kodi_name) && common::read_file(path_of(relative), bytes) && !bytes.empty())
      write_picture(kodi_name, bytes);
  }
  return named;
}

void ArtworkWriter::nfo_files(const std::vector<std::string>& season_posters) {
  std::string imdb_id = job_.imdb_id;
  // A job without an id takes the one stored in the folder's marker, stripped as the marker reader
  // does.
  if (imdb_id.empty() && common::read_file(job_.folder / IMDB_ID_MARKER, imdb_id))
    imdb_id = common::strip_white_space(imdb_id);
  std::error_code ec;
  NfoArtwork artwork;
  // With this set the NFO leaves out the record's own poster address, so it does not compete with
  // the poster the user chose.
  artwork.custom_poster = job_.kept_poster || (options_.custom_poster_path &&
                                               fs::is_regular_file(*options_.custom_poster_path, ec));
  artwork.season_posters = season_posters;
  write_nfo_file(job_.folder / std::string(title_nfo_name(record_)),
                 title_nfo_xml(record_, imdb_id, artwork));
  // The batch run writes season.nfo with the season folder; only a repair comes here for it.
  if (!only_missing_) return;
  for (int s = 1; s <= season_count(record_); ++s) {
    const auto folder = path_of(season_folder_name(record_, job_.mode, s));
    // A season without a folder is passed over; none is created here.
    if (fs::is_directory(folder, ec))
      write_nfo_file(folder / std::string(SEASON_NFO), season_nfo_xml(record_, s));
  }
}

// The folder steps already told the user about a file of this name that is
// not ours; only a refused write is news here.
void ArtworkWriter::write_nfo_file(const fs::path& file, const std::string& xml) {
  std::error_code ec;
  if (only_missing_ && fs::exists(fs::symlink_status(file, ec))) return;
  std::string error;
  const auto relative = common::path_utf8(fs::relative(file, job_.folder, ec));
  switch (write_nfo(file, xml, &error)) {
    case NfoWrite::written:
      common::log_info("فایل NFO نوشته شد: " + common::path_utf8(file));
      // Outside a repair the NFO files are only logged, so result_.written and the closing log
      // line then name pictures alone.
      if (only_missing_) result_.written.push_back(relative);
      break;
    case NfoWrite::kept:
      break;
    case NfoWrite::failed:
      report_failure(relative, error);
      break;
  }
}

}  // namespace

// Matches the exact layout marked_jpeg() writes: FF D8, FF FE, the two length bytes, then the mark
// from offset 6. With the 21-character mark a picture needs at least 28 bytes to pass. The mark
// behind some other segment does not count, so this and marked_jpeg() must change together.
bool is_our_artwork(std::string_view bytes) {
  const auto length = ARTWORK_MARK.size() + 2;
  return bytes.size() > 6 + ARTWORK_MARK.size() && bytes.substr(0, 4) == "\xFF\xD8\xFF\xFE" &&
         static_cast<unsigned char>(bytes[4]) == (length >> 8) &&
         static_cast<unsigned char>(bytes[5]) == (length & 0xFF) &&
         bytes.substr(6, ARTWORK_MARK.size()) == ARTWORK_MARK;
}

std::string kodi_season_poster_name(int season) {
  char name[32];
  // %02d pads to at least two digits and never cuts: 1 gives season01, 12 gives season12 and 100
  // gives season100. Even the longest int fits the 32 bytes.
  std::snprintf(name, sizeof name, "season%02d-poster.jpg", season);
  return name;
}

std::vector<std::string> media_artwork_files(const TitleRecord& record, const std::string& mode,
                                             bool has_poster) {
  // Built from the record alone, without looking at the disk, in the order run() writes. A series
  // of two seasons with a poster, a backdrop and poster addresses gives six names: two for the
  // title and two for each season.
  std::vector<std::string> files;
  if (has_poster) files.emplace_back(POSTER_ART);
  if (!record.backdrop_url().empty()) files.emplace_back(FANART_ART);
  if (!record.poster_urls().empty())
    for (int s = 1; s <= season_count(record); ++s) {
      files.push_back(season_folder_name(record, mode, s) + "/" + std::string(POSTER_ART));
      files.push_back(kodi_season_poster_name(s));
    }
  return files;
}

MediaFilesResult write_media_files(const FolderJob& job, const BatchOptions& options,
                                   const std::string& poster_file, BatchInteraction& ui, bool only_missing) {
  ArtworkWriter writer(job, options, ui, only_missing);
  return writer.run(poster_file);
}

}  // namespace vidorel::folders
