/*
 * Builds the list of films in a TMDB collection, one request after another. The collection is
 * fetched in Persian and English, the films are taken from the English answer's parts, and each
 * film is then fetched in both languages and merged into one CollectionMovie. A film that fails is
 * left out while the others go on; a failure at the collection itself gives an empty list.
 */
#include "metadata/collections.h"

#include <stdexcept>

#include "common/log.h"
#include "common/text.h"
#include "metadata/title_record.h"
#include "metadata/tmdb_client.h"

namespace vidorel::metadata {
namespace {

// Absent, null, non-text and empty ids all become nullopt, so the caller can try one source after
// another with a plain test.
std::optional<std::string> imdb_id_of(const Json& doc) {
  auto it = doc.find("imdb_id");
  if (it == doc.end() || !it->is_string() || it->get<std::string>().empty()) return std::nullopt;
  return it->get<std::string>();
}

// An empty object counts as no answer, so code past this check may dereference the optional and
// search it as a map.
bool usable(const std::optional<Json>& answer) { return answer && answer->is_object() && !answer->empty(); }

}  // namespace

Json CollectionMovie::to_json() const {
  Json entry = Json::object();
  entry["imdb_id"] = imdb_id ? Json(*imdb_id) : Json(nullptr);
  entry["tmdb_id"] = tmdb_id;
  entry["title_en"] = title_en;
  entry["title_fa"] = title_fa;
  entry["release_year"] = release_year;
  entry["rating"] = rating;
  return entry;
}

std::vector<CollectionMovie> get_collection_movies(std::int64_t collection_id,
                                                   const common::ProxyChoice& proxy) {
  const std::string collection = std::to_string(collection_id);
  try {
    const std::string path = "/3/collection/" + collection;
    const auto collection_fa =
        fetch_tmdb_json(tmdb_url(path, {{"language", "fa"}}), proxy, TMDB_REQUEST_TIMEOUT,
                        TMDB_REQUEST_RETRIES, "TMDB collection fa " + collection);
    const auto collection_en =
        fetch_tmdb_json(tmdb_url(path, {{"language", "en"}}), proxy, TMDB_REQUEST_TIMEOUT,
                        TMDB_REQUEST_RETRIES, "TMDB collection en " + collection);
    // Both answers must have come, though only the English one is read from here on.
    if (!usable(collection_fa) || !usable(collection_en)) {
      common::log_error("خطا در دریافت اطلاعات کالکشن " + collection);
      return {};
    }

    std::vector<CollectionMovie> movies;
    const auto parts = collection_en->find("parts");
    // Missing or null parts mean an empty collection and log nothing; any other non-list goes to
    // the outer catch and is logged.
    if (parts == collection_en->end() || parts->is_null()) return movies;
    if (!parts->is_array()) throw std::runtime_error("'parts' is not a list");
    for (const auto& part : *parts) {
      if (!part.is_object() || !part.contains("id") || !part.at("id").is_number_integer()) continue;
      const std::int64_t tmdb_id = part.at("id").get<std::int64_t>();
      const std::string id_text = std::to_string(tmdb_id);
      // Confines an error to one film: a title that is a number, for example, throws in get, is
      // logged with the film's id, and the loop goes on.
      try {
        const std::string movie_path = "/3/movie/" + id_text;
        const auto fa =
            fetch_tmdb_json(tmdb_url(movie_path, {{"language", "fa"}}), proxy, TMDB_REQUEST_TIMEOUT,
                            TMDB_REQUEST_RETRIES, "TMDB collection movie fa " + id_text);
        const auto en =
            fetch_tmdb_json(tmdb_url(movie_path, {{"language", "en"}}), proxy, TMDB_REQUEST_TIMEOUT,
                            TMDB_REQUEST_RETRIES, "TMDB collection movie en " + id_text);
        if (!usable(fa) || !usable(en)) continue;

        CollectionMovie movie;
        movie.tmdb_id = tmdb_id;
        movie.imdb_id = imdb_id_of(*en);
        // Sources go from cheap to dear: both answers are already here, so the extra request is
        // made only when neither holds an id. A film without one is still listed.
        if (!movie.imdb_id) movie.imdb_id = imdb_id_of(*fa);
        if (!movie.imdb_id) {
          const auto external =
              fetch_tmdb_json(tmdb_url(movie_path + "/external_ids"), proxy, TMDB_REQUEST_TIMEOUT,
                              TMDB_REQUEST_RETRIES, "TMDB external ids " + id_text);
          if (external && external->is_object()) movie.imdb_id = imdb_id_of(*external);
        }
        movie.title_en = en->contains("title") && !en->at("title").is_null()
                             ? en->at("title").get<std::string>()
                             : std::string(UNKNOWN_TITLE);
        movie.title_fa =
            fa->contains("title") && !fa->at("title").is_null() ? fa->at("title").get<std::string>() : "";
        // Must come after title_en is set, which by now holds at least UNKNOWN_TITLE when TMDB
        // gives no title.
        if (common::is_blank(movie.title_fa)) movie.title_fa = movie.title_en;
        const auto date = en->value("release_date", Json());
        // "1999-03-31" gives "1999"; an empty date stays "", since substr from 0 is valid on an
        // empty string.
        movie.release_year = date.is_null() ? "" : date.get<std::string>().substr(0, 4);
        const auto rating = en->value("vote_average", Json(0));
        // Null or text becomes 0, while a number keeps its own JSON form, so 7.85 is not rounded.
        movie.rating = rating.is_number() ? rating : Json(0);
        movies.push_back(std::move(movie));
      } catch (const std::exception& error) {
        common::log_error("خطا در دریافت اطلاعات فیلم " + id_text + " از کالکشن: " + error.what());
      }
    }
    return movies;
  } catch (const std::exception& error) {
    common::log_error("خطا در دریافت فیلم‌های کالکشن " + collection + ": " +
                      error.what());
    return {};
  }
}

}  // namespace vidorel::metadata
