#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_lock.h"
#include "common/json_io.h"

// The IMDb index: IMDb id -> the title folders made for it, in the encrypted
// store. Layout: {"tt0111161": [{"path": "...", "mode": "dub" | "sub" | null}, ...]};
// an entry may also be a bare path text, read with the folder's ".mode".
namespace vidorel::folders {

inline constexpr std::string_view IMDB_INDEX_FILE = "imdb_index.json";

// Two programs may file titles at once (the window and the CLI, or two
// CLIs). Every read-modify-write of the index holds an exclusive lock on
// ".imdb_index.lock" in the app data folder; the functions here take it
// themselves, and a caller doing its own load -> change -> save holds it
// around all three with lock_imdb_index() (the calls inside nest) or hands
// the change to update_imdb_index(). Hold it only for the file work, never
// across a question to the user or a network call.

// The held index lock, or nothing with the reason (app data folder or lock
// file unusable). Released when the object goes.
std::optional<common::FileLock> lock_imdb_index(std::string* error = nullptr);

// The stored index when it is an object; otherwise an empty object. An
// index file that exists but cannot be used (damaged bytes, made under
// another ".key", a ".key" made anew after the old one was deleted, or not
// an object) is first kept as "imdb_index.json.corrupt" (".corrupt.1", ...
// when taken), with a WARNING record and a notice for take_index_notice().
Json load_imdb_index();

// The message for the user after an index was kept aside, once; nothing
// until it happens again.
std::optional<std::string> take_index_notice();

// Stores the whole index. A value that is not an object is ignored (true).
// An unusable stored index is kept aside first, as in load_imdb_index().
// False with the reason in error (and an ERROR record) when the store
// fails, or when the stored file cannot be read and must not be replaced
// (a folder, refused, or ".key" unusable).
bool save_imdb_index(const Json& index_data, std::string* error = nullptr);

// Loads, changes and saves the index under its lock. False, with the reason
// in error, when it could not be read or written; change is not called
// when it could not be read.
bool update_imdb_index(const std::function<void(Json&)>& change, std::string* error = nullptr);

struct ImdbItem {
  std::optional<std::string> path;  // nothing when the entry has no "path" text
  std::optional<std::string> mode;  // nothing when unknown, empty or blank
};

// The id's entries in stored order; empty when the index is not an object
// or has none for the id.
std::vector<ImdbItem> get_imdb_items(const Json& index_data, std::string_view imdb_code);

// Records that folder_path was made for the id: an entry with the same path
// text gets the mode (an empty or missing mode keeps the old one), else a
// new entry is appended; the id's list is written back in object form.
// False, with the reason in error, when the index could not be read or
// written. Holds the index lock for the whole change.
bool add_imdb_to_index(std::string_view imdb_code, std::string_view folder_path,
                       std::optional<std::string_view> mode = std::nullopt, std::string* error = nullptr);

}  // namespace vidorel::folders
