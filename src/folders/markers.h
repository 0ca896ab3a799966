#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The marker files that tie a title folder to its IMDb id and dub/sub mode.
namespace vidorel::folders {

inline constexpr std::string_view IMDB_ID_MARKER = ".imdb_id";
inline constexpr std::string_view MODE_MARKER = ".mode";

// Writes ".imdb_id" and then ".mode" (UTF-8, no line break, ordinary files),
// each atomically. When ".imdb_id" fails ".mode" is not tried. False with
// the reason in error on failure; the batch run fails the link then.
bool write_folder_markers(const std::filesystem::path& folder, std::string_view imdb_id,
                          std::string_view mode, std::string* error = nullptr);

// The folder's ".mode" text, stripped; nothing when missing or unreadable.
std::optional<std::string> read_mode_from_folder(const std::filesystem::path& folder_path);

// The first folder directly inside base_dir, in listing order, whose
// ".imdb_id" (stripped) equals imdb_code exactly; nothing when none does,
// when base_dir is empty or no folder, or when it cannot be listed.
std::optional<std::filesystem::path> find_existing_folder_by_imdb(const std::filesystem::path& base_dir,
                                                                  std::string_view imdb_code);

// A folder a run has not finished: written with the markers before the
// fill ("filling"), then replaced by the parts that did not come (one a line)
// or removed when the folder is whole. A later run of the same title
// completes such a folder in place, and a re-render finds it.
inline constexpr std::string_view INCOMPLETE_MARKER = ".incomplete";
inline constexpr std::string_view FILL_UNDER_WAY = "filling";

bool write_incomplete_marker(const std::filesystem::path& folder, std::string_view parts,
                             std::string* error = nullptr);
bool clear_incomplete_marker(const std::filesystem::path& folder, std::string* error = nullptr);
// The marker's lines; nothing when the folder is not marked incomplete.
std::optional<std::string> read_incomplete_marker(const std::filesystem::path& folder);

}  // namespace vidorel::folders
