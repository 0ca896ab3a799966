#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json_io.h"

// The IMDb index: IMDb id -> the title folders made for it, in the encrypted
// store. Layout: {"tt0111161": [{"path": "...", "mode": "dub" | "sub" | null}, ...]};
// an entry may also be a bare path text, read with the folder's ".mode".
namespace vidorel::folders {

inline constexpr std::string_view IMDB_INDEX_FILE = "imdb_index.json";

// The stored index when it is an object; otherwise (no file, unreadable,
// undecryptable, not an object) an empty object.
Json load_imdb_index();

// Stores the whole index. A value that is not an object is ignored (true).
// False with the reason in error (and an ERROR record) when the store fails.
// When a load found the index unreadable and kept it aside, the message for
// the user, once; nothing otherwise.
std::optional<std::string> take_index_notice();

bool save_imdb_index(const Json& index_data, std::string* error = nullptr);

struct ImdbItem {
  std::optional<std::string> path;  // nothing when the entry has no "path" text
  std::optional<std::string> mode;  // nothing when unknown
};

// The id's entries in stored order; empty when the index is not an object
// or has none for the id.
std::vector<ImdbItem> get_imdb_items(const Json& index_data, std::string_view imdb_code);

// Records that folder_path was made for the id: an entry with the same path
// text gets the mode (an empty or missing mode keeps the old one), else a
// new entry is appended; the id's list is written back in object form.
// False, with the reason in error, when the index could not be read or
// written; an index file that exists but cannot be read is left alone
// rather than replaced.
bool add_imdb_to_index(std::string_view imdb_code, std::string_view folder_path,
                       std::optional<std::string_view> mode = std::nullopt, std::string* error = nullptr);

}  // namespace vidorel::folders
