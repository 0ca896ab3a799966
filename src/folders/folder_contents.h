#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "folders/batch_interaction.h"
#include "folders/batch_options.h"
#include "metadata/lookup_failure.h"
#include "metadata/title_record.h"

namespace vidorel::folders {

inline constexpr int poster_count = 1;
inline constexpr int SEASON_POSTER_QUALITY = 90;

// One title folder that the batch run has just made and marked.
struct FolderJob {
  const metadata::TitleRecord& record;
  std::filesystem::path folder;
  std::string mode;  // "dub" or "sub"
  bool collection_title = false;
  std::string imdb_id;  // for the media-server sidecar files; empty: the folder's ".imdb_id"
  // A poster file already in the folder to keep: no poster is fetched and
  // the icon is made from it (a re-render of a custom-poster folder).
  std::optional<std::string> kept_poster;
};

struct FolderFillResult {
  int poster_jobs = 0;
  int poster_successes = 0;
  // Poster, composite, icon and season folder writes the folder refused
  // (full disk, read-only file system); each one is reported in the log panel.
  int write_failures = 0;
  std::string first_poster;  // the first poster's file name once it is in the folder
  // What the folder lacks after every attempt: a poster, a season's picture,
  // the second poster, the composite, a write the folder refused.
  std::vector<metadata::MissingPart> missing;
  // A main title's fact sheet, with its poster once there is one: what the
  // program keeps as the last filed title.
  std::optional<Json> fact_sheet;
};

// Season folders made for a series at most, whatever TMDB's count says.
inline constexpr std::int64_t MAX_SEASON_FOLDERS = metadata::MAX_SEASONS;

// Fills the folder in order: direct download, season folders (each with its
// season.nfo), the title's movie.nfo or tvshow.nfo, fact sheet, second poster, poster
// jobs with the folder icon, the media servers' pictures and the trailer shortcut; a collection title
// gets the reduced set. Calls poster_finished after each poster job. Throws only what should fail the
// link.
FolderFillResult fill_title_folder(const FolderJob& job, const BatchOptions& options, BatchInteraction& ui,
                                   const std::function<void()>& poster_finished);

// What the same steps write when each succeeds, relative to the folder, in
// their order; a direct download is listed as "⬇ " and its address.
std::vector<std::string> fill_files(const FolderJob& job, const BatchOptions& options);

// The season poster addresses: season 1 the Persian poster when there is one,
// else the last of the others; season s >= 2 the (s-1)-th other poster, else
// the first other, else the first address. Empty when there are no addresses.
std::string season_poster_url(const std::vector<std::string>& poster_urls, int season);

}  // namespace vidorel::folders
