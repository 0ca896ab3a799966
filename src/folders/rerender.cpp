/*
 * Reads a title folder's markers, looks the title up and either rebuilds the contents or reports
 * which expected files are absent. Both paths start at read_marks, so an unmarked folder is turned
 * away before any lookup. The checks in missing_of derive the expected names from the record and
 * the markers, and the rebuild uses the same list to decide whether writing the media servers'
 * files is enough. The incomplete marker overrides those checks: a folder that carries it counts
 * as lacking something whatever files it holds.
 */
#include "folders/rerender.h"

#include <algorithm>
#include <system_error>

#include "common/atomic_file.h"
#include "common/file_names.h"
#include "common/log.h"
#include "common/paths.h"
#include "common/text.h"
#include "folders/folder_naming.h"
#include "folders/markers.h"
#include "folders/media_artwork.h"
#include "folders/nfo_writer.h"
#include "imaging/folder_icon.h"
#include "imaging/poster_store.h"
#include "metadata/title_lookup.h"
#include "metadata/tmdb_client.h"
#include "platform/platform.h"
#include "settings/proxy_settings.h"

namespace vidorel::folders {
namespace {

namespace fs = std::filesystem;
using metadata::TitleRecord;

// Gives nothing for a file that is absent, unreadable or not valid UTF-8. A blank marker gives an
// empty string instead, so callers test for both.
std::optional<std::string> read_marker_text(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return std::nullopt;
  std::string bytes;
  if (!common::read_file(file, bytes) || !common::is_valid_utf8(bytes)) return std::nullopt;
  return common::strip_white_space(bytes);
}

// What the markers say about one folder. custom_poster stays unset when its marker is absent or
// holds no plain file name, and the poster name then comes from the title.
struct FolderMarks {
  std::string imdb_id;
  std::string mode;
  bool collection_title = false;
  std::optional<std::string> custom_poster;
};

// The folder's markers; the refusal's reason when it is no filed title folder.
std::optional<FolderMarks> read_marks(const fs::path& folder, std::string* refusal) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    *refusal = "no folder";
    return std::nullopt;
  }
  const auto id = read_marker_text(folder / std::string(IMDB_ID_MARKER));
  const auto mode = read_mode_from_folder(folder);
  if (!id || id->empty() || !mode) {
    *refusal = "not a title folder: it has no " + std::string(IMDB_ID_MARKER) + " and " +
               std::string(MODE_MARKER) + " marker";
    return std::nullopt;
  }
  // Checked here because later code only compares with "dub": any other word would pass as sub and
  // also end up in the season folder names.
  if (*mode != "dub" && *mode != "sub") {
    *refusal = "the " + std::string(MODE_MARKER) + " marker holds neither dub nor sub";
    return std::nullopt;
  }
  // The collection marker counts by being there; its content is not read.
  FolderMarks marks{*id, *mode, fs::exists(folder / std::string(COLLECTION_MARKER), ec), std::nullopt};
  // Only a plain file name in the folder itself is taken, never a path.
  if (auto custom = read_marker_text(folder / std::string(CUSTOM_POSTER_MARKER));
      custom && !custom->empty() && common::utf8_path(*custom).filename() == common::utf8_path(*custom) &&
      *custom != "." && *custom != "..")
    marks.custom_poster = *custom;
  return marks;
}

// The checks and the media-only path both take the poster's name from here, so they look at the
// same file.
std::string poster_file_of(const TitleRecord& record, const FolderMarks& marks) {
  return marks.custom_poster ? *marks.custom_poster : common::poster_file_name(record.title_en(), 1);
}

// Windows will not replace a hidden or system file: the icon files lose
// those attributes here and get them back when the icon is set again.
void free_icon_files(const fs::path& folder) {
  std::error_code ec;
  std::vector<fs::path> folders{folder};
  // Takes in the direct subfolders, season folders among them, but goes no deeper. A listing error
  // ends the loop with the folders found so far.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (std::error_code dir_ec; it->is_directory(dir_ec)) folders.push_back(it->path());
  for (const auto& f : folders)
    for (const auto* name : {"desktop.ini", "foldericon.ico"})
      if (!platform::clear_file_attributes(f / name))
        common::log_warning("cannot clear the attributes of " + common::path_utf8(f / name));
}

bool file_missing(const fs::path& file) {
  std::error_code ec;
  return !fs::is_regular_file(file, ec);
}

// The media servers' files the folder lacks; season folders that are not
// there are the full re-render's to make.
void missing_media_parts(const fs::path& folder, const TitleRecord& record, const FolderMarks& marks,
                         bool poster_due, std::vector<std::string>& missing) {
  // The list names kinds of parts, not files: a title picture and two season pictures that are
  // absent give one "poster.jpg".
  const auto add = [&missing](const char* part) {
    if (std::find(missing.begin(), missing.end(), part) == missing.end()) missing.emplace_back(part);
  };
  if (file_missing(folder / std::string(title_nfo_name(record)))) add("nfo");
  if (poster_due && file_missing(folder / std::string(POSTER_ART))) add("poster.jpg");
  if (!record.backdrop_url().empty() && file_missing(folder / std::string(FANART_ART))) add("fanart.jpg");
  // A film, or a series whose season count is unknown, has no value here, and the loop below then
  // does not run.
  const auto seasons = record.is_series() ? record.number_of_seasons() : std::nullopt;
  for (std::int64_t s = 1; seasons && s <= std::min(*seasons, MAX_SEASON_FOLDERS); ++s) {
    const auto season = folder / common::utf8_path(get_season_folder_name(record.title_en(), marks.mode,
                                                                          static_cast<int>(s)));
    std::error_code ec;
    if (!fs::is_directory(season, ec)) continue;
    if (file_missing(season / std::string(SEASON_NFO))) add("nfo");
    // Goes by the record's addresses and not by poster_due: a custom poster alone makes no season
    // picture due. Either of the season's two copies being absent is enough.
    if (!record.poster_urls().empty() &&
        (file_missing(season / std::string(POSTER_ART)) ||
         file_missing(folder / kodi_season_poster_name(static_cast<int>(s)))))
      add("poster.jpg");
  }
}

// Compares the files on disk with what this title should have. For a collection title or a custom
// poster no composite is expected, so a folder with its poster and icon passes this part without
// one.
std::vector<std::string> missing_of(const fs::path& folder, const TitleRecord& record,
                                    const FolderMarks& marks, bool nfo) {
  std::vector<std::string> missing;
  // Without a poster address or a kept poster a run makes none of the three.
  const bool poster_due = marks.custom_poster || !record.poster_urls().empty();
  if (poster_due) {
    const auto poster = poster_file_of(record, marks);
    if (file_missing(folder / common::utf8_path(poster))) missing.emplace_back("poster");
    if (!marks.collection_title && !marks.custom_poster &&
        file_missing(folder / common::utf8_path(common::composite_file_name(poster))))
      missing.emplace_back("composite");
    if (file_missing(folder / std::string(imaging::FOLDER_ICON_NAME))) missing.emplace_back("icon");
  }
  if (nfo) missing_media_parts(folder, record, marks, poster_due, missing);
  return missing;
}

// True for an empty list as well, so a folder that lacks nothing also takes the media-only path in
// rerender_title_folder.
bool only_media_parts(const std::vector<std::string>& missing) {
  return std::all_of(missing.begin(), missing.end(), [](const std::string& part) {
    return part == "nfo" || part == "poster.jpg" || part == "fanart.jpg";
  });
}

}  // namespace

// Stops at the first marker that cannot be written, with the reason in error. A plain title writes
// nothing and succeeds.
bool record_filing(const fs::path& folder, bool collection_title, const std::string& custom_poster_file,
                   std::string* error) {
  if (collection_title && !common::write_file_atomically(folder / std::string(COLLECTION_MARKER), "1", error))
    return false;
  if (!custom_poster_file.empty() &&
      !common::write_file_atomically(folder / std::string(CUSTOM_POSTER_MARKER), custom_poster_file, error))
    return false;
  return true;
}

RerenderResult rerender_title_folder(const fs::path& folder, BatchInteraction& ui,
                                     const RerenderOptions& options) {
  RerenderResult result;
  const auto marks = read_marks(folder, &result.refusal);
  if (!marks) return result;
  metadata::setup_cache();
  const auto lookup = metadata::lookup_title(marks->imdb_id, settings::user_proxy());
  const auto& record = lookup.record;
  if (!record) {
    result.refusal = "the title " + marks->imdb_id + " could not be looked up: " +
                     common::strip_isolates(metadata::lookup_failure_text(lookup.failure, marks->imdb_id));
    return result;
  }
  ui.log("بازسازی پوشه: " + common::ltr_isolated(common::path_utf8(folder)));

  BatchOptions batch;
  batch.save_path = common::path_utf8(folder.parent_path());
  batch.dub = marks->mode == "dub";
  batch.make_icon = options.make_icon;
  batch.trailer = options.trailer;
  batch.nfo = options.nfo;
  FolderJob job{*record, folder, marks->mode, marks->collection_title, marks->imdb_id, marks->custom_poster};
  // A marked folder is rebuilt whole, because its mark can stand for gaps that missing_of does not
  // look for, such as parts the lookup could not get.
  if (options.only_missing && options.nfo && !read_incomplete_marker(folder)) {
    // Filed before the media servers' pictures: those alone, from the poster there.
    if (const auto missing = missing_of(folder, *record, *marks, true); only_media_parts(missing)) {
      const auto poster = poster_file_of(*record, *marks);
      // The poster can be absent here only when none is due, since a due one would have put
      // "poster" in the list; the empty name covers that case.
      const auto media = write_media_files(
          job, batch, file_missing(folder / common::utf8_path(poster)) ? "" : poster, ui, true);
      result.filled.write_failures = media.write_failures;
      result.done = true;
      return result;
    }
  }
  free_icon_files(folder);
  try {
    // A re-render is no filing: its fact sheet is not the last filed title.
    result.filled = fill_title_folder(job, batch, ui, [] {});
  } catch (const std::exception& e) {
    // Returns before the marker is updated, with done still false.
    result.refusal = e.what();
    return result;
  }
  // Whole now, or still marked with what it lacks.
  std::string parts, error;
  // Gaps in the looked-up record count as much as those of the fill, so a folder filled without
  // trouble from a partial record stays marked. Names go one to a line, and an empty text means
  // the mark can go.
  for (const auto& part : lookup.missing) parts += part.part + "\n";
  for (const auto& part : result.filled.missing) parts += part.part + "\n";
  // A marker that cannot be updated is only logged; the rebuild still counts as done.
  if (!(parts.empty() ? clear_incomplete_marker(folder, &error)
                      : write_incomplete_marker(folder, parts, &error)))
    common::log_warning("نشانگر " + std::string(INCOMPLETE_MARKER) + " در " + common::path_utf8(folder) +
                        " به‌روز نشد: " + error);
  result.done = true;
  return result;
}

// Callers must tell no value (not a marked folder, or no record) from an empty list (complete). A
// marked folder is answered before the lookup with one fixed entry that is not a part name.
std::optional<std::vector<std::string>> missing_parts(const fs::path& folder, bool nfo) {
  std::string refusal;
  const auto marks = read_marks(folder, &refusal);
  if (!marks) return std::nullopt;
  // A run that filed the folder without a part, or was stopped while filling
  // it, marked it so.
  if (const auto marked = read_incomplete_marker(folder))
    return std::vector<std::string>{"marked incomplete"};
  metadata::setup_cache();
  const auto record = metadata::get_movie_or_tv_info(marks->imdb_id, settings::user_proxy());
  if (!record) return std::nullopt;
  return missing_of(folder, *record, *marks, nfo);
}

std::vector<fs::path> find_incomplete_title_folders(const fs::path& save_path, bool nfo) {
  std::vector<fs::path> found;
  std::error_code ec;
  // The error_code forms keep an unreadable directory from throwing; the search then ends with
  // what it has, which may be nothing.
  for (fs::directory_iterator it(save_path, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code dir_ec;
    if (!it->is_directory(dir_ec)) continue;
    // A title that cannot be looked up gives no value and is left out, so absence from the result
    // does not prove a folder complete.
    if (const auto missing = missing_parts(it->path(), nfo); missing && !missing->empty())
      found.push_back(it->path());
  }
  // Directory iteration has no specified order; sorting makes the result repeatable.
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace vidorel::folders
