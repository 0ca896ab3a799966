/*
 * Sorts TMDB paths into find, details, images or other, and brings JSON documents into the shape
 * of the first three kinds. Each kind but other has one shaping function, which returns a new
 * document and fills in members that are absent. Image filtering compares lower-case primary
 * language tags on both sides, the request's and the image's. No state is kept between calls.
 */
#include "tmdb_shapes.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <set>
#include <string>

namespace vidorel::standin {
namespace {

constexpr std::array<const char*, 3> IMAGE_LISTS{"posters", "backdrops", "logos"};
constexpr std::array<const char*, 5> FIND_LISTS{"movie_results", "person_results", "tv_results",
                                                "tv_episode_results", "tv_season_results"};
// Stands for an untagged image among the wanted tags.
constexpr const char* UNTAGGED = "null";

std::string primary_subtag(std::string_view language) {
  std::string tag(language.substr(0, language.find('-')));
  // Takes unsigned char because std::tolower is undefined for negative values.
  std::transform(tag.begin(), tag.end(), tag.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return tag;
}

// "en-US" with "fr,null" gives {en, fr, null}. Empty items are skipped, so two empty arguments
// give an empty set.
std::set<std::string> wanted_tags(std::string_view language, std::string_view include_image_language) {
  std::set<std::string> tags;
  if (!language.empty()) tags.insert(primary_subtag(language));
  std::size_t start = 0;
  while (start <= include_image_language.size()) {
    auto end = include_image_language.find(',', start);
    if (end == std::string_view::npos) end = include_image_language.size();
    if (const auto item = include_image_language.substr(start, end - start); !item.empty())
      tags.insert(primary_subtag(item));
    start = end + 1;
  }
  return tags;
}

// A missing or null iso_639_1 becomes "null", so such an image matches only a request that lists
// null.
std::string tag_of(const Json& image) {
  const auto tag = image.find("iso_639_1");
  return tag != image.end() && tag->is_string() ? primary_subtag(tag->get<std::string>()) : UNTAGGED;
}

}  // namespace

TmdbAnswerKind tmdb_answer_kind(std::string_view path) {
  std::array<std::string_view, 5> parts{};
  std::size_t count = 0, start = 1;
  while (start <= path.size() && count < parts.size()) {
    auto end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    parts[count++] = path.substr(start, end - start);
    start = end + 1;
  }
  // A start still within the path means more than five segments. A trailing slash adds an empty
  // segment, so "/3/movie/603/" has four and ends as other.
  if (start <= path.size() || count < 3 || parts[0] != "3" || parts[2].empty()) return TmdbAnswerKind::other;
  if (parts[1] == "find") return count == 3 ? TmdbAnswerKind::find : TmdbAnswerKind::other;
  if (parts[1] != "movie" && parts[1] != "tv") return TmdbAnswerKind::other;
  if (count == 3) return TmdbAnswerKind::details;
  return count == 4 && parts[3] == "images" ? TmdbAnswerKind::images : TmdbAnswerKind::other;
}

// With no wanted tags every image stays. A list that is missing or not an array comes out empty;
// other members are copied unchanged.
Json filter_images(const Json& images, std::string_view language, std::string_view include_image_language) {
  Json out = images;
  if (!out.is_object()) return out;
  const auto tags = wanted_tags(language, include_image_language);
  for (const char* list : IMAGE_LISTS) {
    Json kept = Json::array();
    if (const auto it = images.find(list); it != images.end() && it->is_array())
      for (const Json& image : *it)
        if (tags.empty() || tags.contains(tag_of(image))) kept.push_back(image);
    out[list] = std::move(kept);
  }
  return out;
}

// Anything but an object becomes one with five empty lists.
Json complete_find(Json found) {
  if (!found.is_object()) found = Json::object();
  for (const char* list : FIND_LISTS)
    if (const auto it = found.find(list); it == found.end() || !it->is_array()) found[list] = Json::array();
  return found;
}

// Only absent keys are set to null; existing values stay, and a non-object is returned as it came.
Json complete_details(Json details) {
  if (!details.is_object()) return details;
  for (const char* key : {"poster_path", "backdrop_path"})
    if (!details.contains(key)) details[key] = nullptr;
  return details;
}

}  // namespace vidorel::standin
