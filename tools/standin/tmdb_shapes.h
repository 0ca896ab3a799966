#pragma once

#include <string_view>

#include "common/json_io.h"

namespace vidorel::standin {

// What kind of TMDB answer an API path ("/3/...") asks for: the stand-in
// shapes these the way TMDB does, whatever source they come from.
enum class TmdbAnswerKind { other, find, details, images };
TmdbAnswerKind tmdb_answer_kind(std::string_view path);

// An images answer as TMDB gives it for these query values. The catalogue
// keeps every image with its iso_639_1 tag (null: untagged); TMDB keeps only
// the images tagged with language or one of include_image_language (a comma
// list where "null" means untagged), and every image when neither is given.
// "en-US" counts as "en": images carry no regions.
Json filter_images(const Json& images, std::string_view language, std::string_view include_image_language);

// A find answer always lists all five kinds of result, empty or not.
Json complete_find(Json found);

// Details always carry poster_path and backdrop_path, null when there is none.
Json complete_details(Json details);

}  // namespace vidorel::standin
