#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "metadata/title_record.h"

// Sidecar files that media servers read for a title folder: movie.nfo,
// tvshow.nfo and season.nfo, in the layout Kodi, Jellyfin and Emby share.
namespace vidorel::folders {

inline constexpr std::string_view MOVIE_NFO = "movie.nfo";
inline constexpr std::string_view TVSHOW_NFO = "tvshow.nfo";
inline constexpr std::string_view SEASON_NFO = "season.nfo";
// Marks a file as ours; a file without it is the user's and is left alone.
inline constexpr std::string_view NFO_GENERATOR = " vidorel nfo ";

// The pictures the folder holds, for the title document to name.
struct NfoArtwork {
  // The poster is the user's own image: no TMDB poster address is named.
  bool custom_poster = false;
  // Season s's picture at index s - 1, relative to the title folder
  // ("Name Sub S01/poster.jpg"); an empty entry names none.
  std::vector<std::string> season_posters;
};

// The <movie> document (or <tvshow> for a series) of a record, UTF-8.
std::string title_nfo_xml(const metadata::TitleRecord& record, std::string_view imdb_id,
                          const NfoArtwork& artwork = {});

// The address a media server plays a YouTube watch address through (its
// YouTube add-on); "" for any other address.
std::string youtube_plugin_url(std::string_view watch_url);

// The <season> document of one season of a series.
std::string season_nfo_xml(const metadata::TitleRecord& record, int season);

// "movie.nfo" or "tvshow.nfo".
std::string_view title_nfo_name(const metadata::TitleRecord& record);

enum class NfoWrite { written, kept, failed };

// Writes the document atomically unless a file of that name is there
// without our generator comment (or cannot be read to tell): then it is
// kept. error receives the reason for failed, and for kept when the file
// could not be read (empty when it is simply not ours).
NfoWrite write_nfo(const std::filesystem::path& file, const std::string& xml, std::string* error = nullptr);

}  // namespace vidorel::folders
