#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "common/json_io.h"

namespace vidorel::folders {

inline constexpr std::size_t HISTORY_LIMIT = 100;
// Scheme and host in front of "/title/{imdb_code}/" when a title is queued again.
inline constexpr const char* IMDB_SITE = "https://www.imdb.com";

// "film_history.json" in the app data folder.
std::filesystem::path HISTORY_FILE();

// The entries in file order; an empty array when the file is missing, cannot be
// read, or is not an array of objects (the last two logged as errors). A file
// that is not a history is kept aside at once (as save_history would), with a
// WARNING record and a notice for take_history_reset_notice().
Json load_history();

// What the user must be told after a damaged history was kept aside and the
// list started anew, once; nothing until it happens again.
std::optional<std::string> take_history_reset_notice();

// Every change of the stored history holds an exclusive lock on
// ".history.lock" in the app data folder, so two programs recording at once
// never drop each other's entries.

// Writes the list as the whole file. A file that did not hold a history is kept
// as "film_history.json.corrupt" (".corrupt.1", ... when taken) first; a folder
// in its place is never replaced. False (and an ERROR record) on failure.
bool save_history(const Json& entries, std::string* error = nullptr);

// Records one title at the top, dropping older entries of the same id and any
// beyond HISTORY_LIMIT. Never throws; false, with the reason in error (and an
// ERROR record), when the history could not be written.
bool save_to_history(const std::string& title_fa, const std::string& title_en, const std::string& imdb_code,
                     const std::optional<std::string>& year, std::string* error = nullptr);

// The window's list row: "1. عنوان (Title) [2010] - 2024-01-31 23:59:59".
std::string format_history_row(std::size_t number, const Json& entry);

// Removes the entry at index of a list the caller loaded, and saves that list.
// False when the index is out of range or the save fails (the reason in
// error, when given).
bool delete_history_entry(Json& entries, std::size_t index, std::string* error = nullptr);

// Removes every entry of that id from the stored history; how many went.
std::size_t remove_from_history(const std::string& imdb_code);

// Saves an empty history (the file then holds "[]"); false, with the reason
// in error (when given), when it could not be written.
bool clear_history(std::string* error = nullptr);

// The IMDb title page of an entry, to put back in a link row; nothing when the
// entry has no id.
std::optional<std::string> requeue_link(const Json& entry);

// The confirmation after queueing: t("added_to_list") with "Movie" replaced by
// the entry's title (title_fa, or title_en when the entry has no title_fa).
std::string added_to_list_message(const Json& entry);

}  // namespace vidorel::folders
