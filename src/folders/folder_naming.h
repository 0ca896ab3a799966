#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/paths.h"
#include "metadata/title_record.h"

// How links become IMDb ids and how title and season folders are named.
namespace vidorel::folders {

// An id is "tt" (lower case) and a run of 7 to 10 decimal digits (any
// Unicode decimal digit, each turned into its ASCII digit), with no letter or
// digit just before it. The id right after "/title/" wins, else the first in
// the text; nothing when the text holds no id. A bare id is its own id.
std::optional<std::string> extract_imdb_id_from_url(std::string_view url);

// Why a sanitised name cannot be a folder name inside the save folder, or
// nothing when it can. Refused: empty, separators, and names made only of
// dots and blanks ("." and ".." and what Windows trims to them).
std::optional<std::string> refused_folder_name(std::string_view name);

// "title_en - title_fa (year) ⭐rating - [genres] - mode", sanitised; the
// mode as get_dubsub_human gives it. Without a Persian title (blank, the
// English one again, or no Arabic-script letter in it) the name is
// "title_en (year) ⭐rating - [genres] - mode". Within common::MAX_NAME_BYTES:
// the titles are cut, what follows them stays whole.
std::string get_title_folder_name(const metadata::TitleRecord& record, std::string_view mode);

// The custom folder name stripped, sanitised and cut to
// common::MAX_NAME_BYTES; nothing when the stripped text is empty (the
// composed name is used then).
std::optional<std::string> get_custom_folder_name(std::string_view custom_name);

// "title_en Dub S01" ("Sub" for "sub", nothing for any other mode), the
// number zero-padded to two digits, sanitised; the title is cut so the
// name fits common::MAX_NAME_BYTES.
std::string get_season_folder_name(std::string_view title_en, std::string_view mode, int season_number);

// "base_name (number)", sanitised; base_name is cut so the whole fits
// common::MAX_NAME_BYTES.
std::string get_numbered_folder_name(std::string_view base_name, int number);

// A free path for a new folder, or a refusal. The batch run shows error as
// the link's failure.
struct FolderPathResult {
  std::filesystem::path path;
  std::string error;
  bool ok() const { return error.empty(); }
};

// parent_dir / base_name when nothing of that name exists there, else the
// first free get_numbered_folder_name(base_name, 2), (…, 3) ... . It only
// looks; the caller creates the folder. Refuses a base_name that
// refused_folder_name refuses, and a taken base_name whose numbered name the
// system cannot check: a taken name is never handed out.
FolderPathResult get_unique_folder_path(const std::filesystem::path& parent_dir, std::string_view base_name);

// "دوبله" for "dub" in any letter case, "زیرنویس" for anything else.
std::string get_dubsub_human(std::optional<std::string_view> value);

}  // namespace vidorel::folders
