#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/json_io.h"

namespace vidorel::folders {

// What outlives one run, for the life of the program (emptied by the reset).
struct BatchState {
  std::vector<std::string> processed_imdb_ids;
  std::optional<std::filesystem::path> last_movie_folder;
  std::optional<Json> last_movie_info;

  bool processed(const std::string& id) const;
  void mark_processed(const std::string& id);
};

}  // namespace vidorel::folders
