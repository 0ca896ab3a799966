#pragma once

#include <filesystem>
#include <optional>

#include "common/json_io.h"

namespace vidorel::sharing {

// "last_movie_info.json" in the app data folder: the CLI keeps the last
// filed title between runs here, since each CLI run ends.
std::filesystem::path LAST_MOVIE_INFO_FILE();

// Writes the map atomically; false (and an ERROR record) when it cannot.
bool save_last_movie_info(const Json& last_movie_info);

// The stored map; nothing when the file is missing or does not hold an object.
std::optional<Json> load_last_movie_info();

}  // namespace vidorel::sharing
