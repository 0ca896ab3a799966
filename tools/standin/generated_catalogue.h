#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json_io.h"

namespace vidorel::standin {

enum class GeneratedKind { film, series, collection_film };

struct GeneratedTitle {
  std::string imdb_id;
  GeneratedKind kind = GeneratedKind::film;
  std::int64_t tmdb_id = 0;  // a movie id, or a tv id for a series
  std::string title_en, title_fa;
  int seasons = 0;                            // series: 1 to 3
  std::int64_t collection_id = 0;             // collection films
  std::vector<std::size_t> collection_parts;  // collection films: the titles of the collection, in order
};

struct GeneratedImage {
  std::string bytes;
  std::string content_type;
};

// "tt8" + count and index, both zero-padded to the same width (at least 4):
// distinct within one catalogue and between catalogues of other sizes, and
// never one of the hand-made catalogues' ids.
std::string generated_imdb_id(std::size_t count, std::size_t index);

// A catalogue of count made-up titles, served without files: films, series
// with 1 to 3 seasons and films in collections of 2 or 3, each with English
// and Persian details, credits, images, videos and external ids. The same
// count always gives the same titles, texts and pictures. With only set,
// every title is a film (also for collection_film), or a series, of the
// same names and ids as the mix.
class GeneratedCatalogue {
 public:
  explicit GeneratedCatalogue(std::size_t count, std::optional<GeneratedKind> only = std::nullopt);

  const std::vector<GeneratedTitle>& titles() const { return titles_; }
  // "https://www.imdb.com/title/<id>/" a line, in title order.
  std::string links() const;

  // The answer to a TMDB API path ("/3/..."), nothing when the path names
  // nothing generated. Images answers hold every image with its language
  // tag (Persian and English posters); the server filters them per request.
  std::optional<Json> tmdb_answer(std::string_view path, std::string_view language) const;

  // The picture for an image file path ("/gen_<id>_en.jpg"), made on first
  // use and kept; nothing when the name is not one of this catalogue's.
  std::optional<GeneratedImage> image(std::string_view file_path) const;
  // Makes every poster and cast photo now, on this many threads, so that no
  // request waits for a picture to be drawn and encoded (a benchmark's cold run).
  void make_images(unsigned threads = 1) const;

 private:
  const GeneratedTitle* by_tmdb(std::string_view kind, std::string_view id) const;
  Json details(const GeneratedTitle& title, bool persian) const;
  Json images(const GeneratedTitle& title) const;
  Json credits(const GeneratedTitle& title) const;
  Json videos(const GeneratedTitle& title) const;
  Json collection(std::int64_t collection_id, bool persian) const;

  std::vector<GeneratedTitle> titles_;
  std::map<std::string, std::size_t, std::less<>> by_imdb_;
  std::map<std::int64_t, std::size_t> movies_, series_;
  std::map<std::int64_t, std::size_t> collections_;  // collection id -> first part

  mutable std::mutex images_mutex_;
  mutable std::map<std::string, GeneratedImage, std::less<>> images_;
};

}  // namespace vidorel::standin
