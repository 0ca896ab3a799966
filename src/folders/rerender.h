#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folders/batch_interaction.h"
#include "folders/folder_contents.h"

// Rebuilding what a filed title folder holds, in place: the folder keeps its
// name, markers and index entry; only its contents are made again.
namespace vidorel::folders {

// Written when filing, beside ".imdb_id" and ".mode": what the folder is, so a
// re-render makes the same set. ".custom_poster" holds the poster file made
// from the user's own image; ".collection_title" marks a film filed as another
// part of a linked film's collection.
inline constexpr std::string_view CUSTOM_POSTER_MARKER = ".custom_poster";
inline constexpr std::string_view COLLECTION_MARKER = ".collection_title";

// Writes the two filing markers that apply (none for a plain title).
bool record_filing(const std::filesystem::path& folder, bool collection_title,
                   const std::string& custom_poster_file, std::string* error = nullptr);

struct RerenderOptions {
  bool make_icon = true;
  bool trailer = true;
  bool nfo = true;  // the NFO files and the media servers' pictures
  // A folder that misses only media-server files gets those alone; one that
  // misses more is made again whole.
  bool only_missing = false;
};

struct RerenderResult {
  bool done = false;
  std::string refusal;  // why nothing was made, when not done
  FolderFillResult filled;
};

// Makes the folder's contents again from the title its ".imdb_id" names, in
// the mode its ".mode" holds. The record comes through the title lookup (its
// cache first). A folder without the markers is refused untouched.
RerenderResult rerender_title_folder(const std::filesystem::path& folder, BatchInteraction& ui,
                                     const RerenderOptions& options = {});

// What an interrupted run (or one from before the media servers' pictures)
// left out of a marked title folder: "poster", "composite" (when one is due)
// and "icon"; with nfo also "nfo", "poster.jpg" (the title's or a season's)
// and "fanart.jpg" (when the title has a backdrop). Empty when complete.
// Nothing when the folder has no markers or its title cannot be looked up.
std::optional<std::vector<std::string>> missing_parts(const std::filesystem::path& folder, bool nfo = true);

// The marked title folders directly under save_path that miss a part.
std::vector<std::filesystem::path> find_incomplete_title_folders(const std::filesystem::path& save_path,
                                                                 bool nfo = true);

}  // namespace vidorel::folders
