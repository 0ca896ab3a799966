#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/json_io.h"
#include "common/proxy_choice.h"

// The films of a TMDB collection, with just enough to look each one up.
namespace vidorel::metadata {

struct CollectionMovie {
  std::optional<std::string> imdb_id;  // nothing when TMDB has none: the batch run skips it
  std::int64_t tmdb_id = 0;
  std::string title_en;      // "Unknown" when TMDB lacks it
  std::string title_fa;      // title_en when blank
  std::string release_year;  // "" when unknown
  Json rating = 0;           // TMDB's vote_average as given

  Json to_json() const;  // the entry as a map: imdb_id (text or null), tmdb_id, titles, year, rating
};

// In the order of TMDB's parts; empty when the collection cannot be read.
// proxy: the way of the TMDB requests, the user's proxy in the program.
// Never throws.
std::vector<CollectionMovie> get_collection_movies(std::int64_t collection_id,
                                                   const common::ProxyChoice& proxy);

}  // namespace vidorel::metadata
