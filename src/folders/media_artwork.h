#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "folders/batch_interaction.h"
#include "folders/batch_options.h"
#include "folders/folder_contents.h"

// The pictures media servers look for beside the NFO files: poster.jpg and
// fanart.jpg in the title folder, which Kodi and Jellyfin both read, poster.jpg
// in each season folder (Jellyfin) and seasonNN-poster.jpg in the series
// folder (Kodi, which resolves no relative season picture in tvshow.nfo). They are copies, not links: a
// re-render rewrites the poster in place and a link would keep the old one.
namespace vidorel::folders {

inline constexpr std::string_view POSTER_ART = "poster.jpg";
inline constexpr std::string_view FANART_ART = "fanart.jpg";
// The JPEG comment each picture we write opens with, as the NFO files carry
// their generator comment: a picture of one of these names without it is
// someone else's and stays.
inline constexpr std::string_view ARTWORK_MARK = "vidorel media artwork";

// Whether the bytes are a picture we wrote.
bool is_our_artwork(std::string_view bytes);

// "season01-poster.jpg" for season 1: the name Kodi looks for in a series folder.
std::string kodi_season_poster_name(int season);

// The pictures a title folder gets, relative to it: the poster's copy when the
// folder has a poster, the fanart when the record has a backdrop, and each
// season's two pictures when the record has poster addresses.
std::vector<std::string> media_artwork_files(const metadata::TitleRecord& record, const std::string& mode,
                                             bool has_poster);

struct MediaFilesResult {
  std::vector<std::string> written;  // relative paths, pictures and NFO files
  std::vector<std::string> kept;     // pictures of our names that are not ours
  int write_failures = 0;            // files the folder refused
};

// Writes the pictures, then the title's NFO naming them. poster_file is the
// title's poster in the folder ("" when none was made). With only_missing a
// file already there is left as it is, ours or not, and the NFO files
// (season.nfo too) are written only when missing. Kept and refused files
// are reported in the log panel.
MediaFilesResult write_media_files(const FolderJob& job, const BatchOptions& options,
                                   const std::string& poster_file, BatchInteraction& ui,
                                   bool only_missing = false);

}  // namespace vidorel::folders
