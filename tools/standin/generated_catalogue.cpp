/*
 * Invents a catalogue of films, series and collections from a count alone and answers TMDB-style
 * paths with JSON and pictures. The constructor lays out the titles and the tables that lead from
 * ids to positions; tmdb_answer splits a path, finds the title and passes it to the builder for
 * that answer. Names, dates and figures are computed from the title's position, so the same count
 * gives the same catalogue again. The picture paths in those answers lead back to image, which
 * paints from a hash of the path and keeps the result in a cache behind a mutex. make_images can
 * fill that cache beforehand.
 */
#include "generated_catalogue.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <thread>
#include <vector>

namespace vidorel::standin {
namespace {

// Title ids are this plus the position, collection ids the next constant plus the position of the
// first part. The two ranges stay apart up to ten million titles.
constexpr std::int64_t FIRST_TITLE_ID = 80'000'000;
constexpr std::int64_t FIRST_COLLECTION_ID = 90'000'000;
// Shared by credits, image and make_images, so that each photo path handed out is one that image
// accepts.
constexpr int CAST_SIZE = 4;
// The paths go on with the IMDb id, an underscore and the variant; image relies on that order to
// take them apart.
constexpr const char* IMAGE_PREFIX = "/gen_";

// One word in both languages, kept together so that the English and Persian titles of one position
// say the same thing.
struct Word {
  const char* en;
  const char* fa;
};

// Words that take no U+200C, so the Persian titles need none either.
constexpr std::array<Word, 10> NOUNS{{{"Garden", "باغ"},
                                      {"Bridge", "پل"},
                                      {"Tower", "برج"},
                                      {"Road", "راه"},
                                      {"Lamp", "چراغ"},
                                      {"Song", "آواز"},
                                      {"Door", "در"},
                                      {"Harbor", "بندر"},
                                      {"River", "رود"},
                                      {"Plain", "دشت"}}};
constexpr std::array<Word, 10> OF_WHAT{{{"Night", "شب"},
                                        {"Winter", "زمستان"},
                                        {"Sand", "شن"},
                                        {"Stone", "سنگ"},
                                        {"Rain", "باران"},
                                        {"Wind", "باد"},
                                        {"Silence", "سکوت"},
                                        {"Moon", "ماه"},
                                        {"Sea", "دریا"},
                                        {"Fire", "آتش"}}};
// Indexed by the part's place in its collection. The constructor makes at most three parts; a
// longer collection would need more entries here.
constexpr std::array<Word, 3> SEQUELS{{{"", ""}, {": Return", ": بازگشت"}, {": Last Voyage", ": آخرین سفر"}}};
constexpr std::array<const char*, 8> GIVEN_NAMES{"آرش",  "مریم",  "بهرام", "نگار",
                                                 "سینا", "شیرین", "داوود", "الهام"};
constexpr std::array<const char*, 8> FAMILY_NAMES{"صدری", "کاوه",  "آذر",  "راد",
                                                  "مهر",  "پارسا", "نوری", "تابان"};
constexpr std::array<const char*, 6> ROLES{"نگهبان", "راهنما", "طبیب", "ماهیگیر", "معلم", "ناخدا"};
constexpr std::array<const char*, 8> GENRES{"Drama",   "Mystery", "Comedy",   "Science Fiction",
                                            "Romance", "History", "Thriller", "Family"};
constexpr std::array<const char*, 6> COUNTRIES{"United Kingdom", "Iran",   "France",
                                               "Canada",         "Turkey", "United States of America"};
constexpr std::array<const char*, 3> LANGUAGES{"en", "fa", "fr"};

// A hash with a fixed result, unlike std::hash, whose values may differ between libraries.
// Pictures are painted from it, so a change here changes all of them. The unsigned char keeps
// bytes above 127 from being sign-extended.
std::uint64_t fnv1a(std::string_view text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

// Fills up with zeros but never cuts: 7 at width 4 gives "0007", 12345 at width 4 stays "12345".
std::string padded(std::size_t value, std::size_t width) {
  std::string digits = std::to_string(value);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

// Gives each position its own title. The last digit picks the noun and the tens digit the second
// word, which makes 100 pairs; later rounds add a number. Position 123 is pair 23 in round 1: noun
// 3, word 2, so "The Road of Sand 2".
void title_words(std::size_t index, std::string& en, std::string& fa) {
  const std::size_t pair = index % (NOUNS.size() * OF_WHAT.size());
  const Word noun = NOUNS[pair % NOUNS.size()];
  const Word of = OF_WHAT[pair / NOUNS.size()];
  en = std::string("The ") + noun.en + " of " + of.en;
  fa = std::string(noun.fa) + " " + of.fa;
  if (const std::size_t round = index / (NOUNS.size() * OF_WHAT.size()); round > 0) {
    const std::string number = std::to_string(round + 1);
    en.append(1, ' ').append(number);
    fa.append(1, ' ').append(number);
  }
}

std::optional<std::int64_t> number_of(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be the number: an empty text, "12a" and a value too big for 64 bits all
  // give nothing.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Splits after the first character, which is taken to be the slash: "/3/movie/5" gives "3",
// "movie", "5". The views point into the given path, so it must outlive them.
std::vector<std::string_view> segments_of(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t start = 1;
  // The equals sign lets a trailing slash yield a last, empty segment, so "/3/movie/5/" has four
  // parts and is not mistaken for the details path.
  while (start <= path.size()) {
    auto end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    out.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// Each channel lies between 40 and 219. That leaves room for the grain, at most 23 either way,
// without reaching black or white.
QRgb colour_of(std::uint64_t seed) {
  return qRgb(static_cast<int>(40 + seed % 180), static_cast<int>(40 + (seed >> 8) % 180),
              static_cast<int>(40 + (seed >> 16) % 180));
}

// A straight blend in whole numbers, rounded towards the starting value: from 40 to 219 at row 375
// of 750 is 40 + 67125 / 750 = 129. The max guards against dividing by zero.
int mix(int from, int to, int at, int span) { return from + (to - from) * at / std::max(1, span); }

constexpr int POSTER_WIDTH = 500, POSTER_HEIGHT = 750;  // TMDB's w500
constexpr int CAST_WIDTH = 185, CAST_HEIGHT = 278;      // TMDB's w185

// A grain laid over every poster so that its JPEG weighs what a real poster's
// does (about 40 KB rather than 3): smooth value noise on a 6 px grid plus a
// fine speckle. Made once; the same for every poster.
const std::vector<std::int8_t>& poster_grain() {
  // A static local is initialised once even when several threads arrive together, as the workers
  // of make_images may; the others wait for the first.
  static const std::vector<std::int8_t> grain = [] {
    constexpr int CELL = 6, AMPLITUDE = 20, SPECKLE = 3;
    // The generator below only shifts and xors, so a state of zero would stay zero for ever; the
    // start value must not be zero.
    std::uint64_t state = 0x9e3779b97f4a7c15ull;
    auto next = [&state] {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      // Dropping 33 bits leaves 31, so the int is never negative and the remainders below stay in
      // range.
      return static_cast<int>(state >> 33);
    };
    // Each pixel needs the knot to its right and the one below it, hence the spare ones: 500 / 6 +
    // 2 = 85 columns, and pixel 499 in cell 83 reads knots 83 and 84.
    const int columns = POSTER_WIDTH / CELL + 2, rows = POSTER_HEIGHT / CELL + 2;
    std::vector<int> knots(static_cast<std::size_t>(columns * rows));
    // Takes one of 41 values, from -20 to 20.
    for (int& knot : knots) knot = next() % (2 * AMPLITUDE + 1) - AMPLITUDE;
    auto knot = [&](int column, int row) { return knots[static_cast<std::size_t>(row * columns + column)]; };
    std::vector<std::int8_t> out(static_cast<std::size_t>(POSTER_WIDTH * POSTER_HEIGHT));
    for (int y = 0; y < POSTER_HEIGHT; ++y) {
      const int row = y / CELL, fy = y % CELL;
      for (int x = 0; x < POSTER_WIDTH; ++x) {
        const int column = x / CELL, fx = x % CELL;
        // Weights the four knots around the pixel by nearness; the weights add up to 36. Halfway
        // between knots 10 and -4 on a cell's top edge it gives (10 * 18 - 4 * 18) / 36 = 3.
        const int smooth =
            (knot(column, row) * (CELL - fx) * (CELL - fy) + knot(column + 1, row) * fx * (CELL - fy) +
             knot(column, row + 1) * (CELL - fx) * fy + knot(column + 1, row + 1) * fx * fy) /
            (CELL * CELL);
        // The speckle adds -3 to 3, so the sum stays within -23 to 23 and fits a signed byte.
        out[static_cast<std::size_t>(y * POSTER_WIDTH + x)] =
            static_cast<std::int8_t>(smooth + next() % (2 * SPECKLE + 1) - SPECKLE);
      }
    }
    return out;
  }();
  return grain;
}

// qRgb keeps just the low eight bits of each value, so without the clamp 256 would turn into 0.
int channel(int value) { return std::clamp(value, 0, 255); }

// A vertical blend of two colours with a lighter block under a grain: every
// id and language gets its own poster, of a real poster's size and weight.
QImage poster_picture(std::uint64_t seed) {
  QImage image(POSTER_WIDTH, POSTER_HEIGHT, QImage::Format_RGB32);
  // The shifted seed brings other bits to the front, so the two ends of the blend get different
  // colours for most seeds.
  const QRgb top = colour_of(seed), bottom = colour_of(seed >> 24);
  // Between 100 and 499, so the block, 150 rows high, ends by row 649 and stays inside the
  // picture.
  const int block_top = static_cast<int>(100 + (seed >> 40) % 400);
  const auto& grain = poster_grain();
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    const int red = mix(qRed(top), qRed(bottom), y, image.height());
    const int green = mix(qGreen(top), qGreen(bottom), y, image.height());
    const int blue = mix(qBlue(top), qBlue(bottom), y, image.height());
    const bool in_block = y >= block_top && y < block_top + 150;
    for (int x = 0; x < image.width(); ++x) {
      // The grain has one value per pixel of this size, so the picture must keep POSTER_WIDTH and
      // POSTER_HEIGHT. The block takes half the grain and spans columns 75 to 424, with equal
      // margins on both sides.
      const int g = grain[static_cast<std::size_t>(y * POSTER_WIDTH + x)];
      line[x] = in_block && x >= 75 && x < 425
                    ? qRgb(channel(235 + g / 2), channel(230 + g / 2), channel(215 + g / 2))
                    : qRgb(channel(red + g), channel(green + g), channel(blue + g));
    }
  }
  return image;
}

// A head and shoulders in the id's colour, for the cast photos.
QImage cast_picture(std::uint64_t seed) {
  QImage image(CAST_WIDTH, CAST_HEIGHT, QImage::Format_RGB32);
  // The inverted seed gives the figure a colour of its own, repeatable like the background.
  const QRgb background = colour_of(seed), figure = colour_of(~seed);
  // In whole pixels the head is a circle of radius 46 around (92, 98).
  const int middle = CAST_WIDTH / 2, head_y = CAST_HEIGHT * 34 / 96, radius = CAST_WIDTH / 4;
  const int shoulders_top = CAST_HEIGHT * 58 / 96, slope_from = CAST_HEIGHT * 40 / 96;
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const int dx = x - middle, dy = y - head_y;
      const bool head = dx * dx + dy * dy <= radius * radius;
      // The shoulders start at row 167, 52 pixels to either side, and widen by one pixel a row.
      // The row test is needed because the squared comparison alone would also hold above row 115,
      // where it opens upwards.
      const bool shoulders = y >= shoulders_top && dx * dx <= (y - slope_from) * (y - slope_from);
      line[x] = head || shoulders ? figure : background;
    }
  }
  return image;
}

// Returns the encoded file in memory, or an empty string when Qt can't write the format; image
// tests for that to choose another format or give up.
std::string encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.setQuality(85);
  if (!writer.write(image)) return {};
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace

// Nine digits name the catalogue's size and the title; from ten thousand
// titles on, ten digits name the title alone (an IMDb id has at most ten).
std::string generated_imdb_id(std::size_t count, std::size_t index) {
  // With 20000 titles, position 7 is "tt8000000007"; below the limit, position 7 of 250 is
  // "tt802500007".
  if (count >= 10000) return "tt8" + padded(index, 9);
  return "tt8" + padded(count, 4) + padded(index, 4);
}

// Works in two passes: the first decides kinds, titles and collections, the second gives out ids
// and fills the lookup tables. With a kind given, all titles are of that kind and no collections
// are made.
GeneratedCatalogue::GeneratedCatalogue(std::size_t count, std::optional<GeneratedKind> only) {
  // A cycle of ten: film, series, film, a collection of three, film, series,
  // a collection of two. A collection cut short by the count ends with the
  // titles left (one left is a plain film).
  if (only == GeneratedKind::collection_film) only = GeneratedKind::film;
  // Sized once at the start, so the references taken below stay good and by_tmdb can hand out
  // pointers into it.
  titles_.resize(count);
  std::size_t index = 0;
  while (index < count) {
    const std::size_t position = index % 10;
    // Positions 3 and 8 open collections, and the step by size then skips their other parts. With
    // a count of 5, the one at 3 wants three titles, gets two and is still a collection; with a
    // count of 4 it gets one and becomes a plain film.
    const std::size_t wanted = only ? 1 : position == 3 ? 3 : position == 8 ? 2 : 1;
    const std::size_t size = std::min(wanted, count - index);
    std::string base_en, base_fa;
    title_words(index, base_en, base_fa);
    if (size >= 2) {
      const std::int64_t collection_id = FIRST_COLLECTION_ID + static_cast<std::int64_t>(index);
      // The table leads to the first part, whose position also gives the collection its name and
      // id.
      collections_[collection_id] = index;
      // Each part carries the full list, so the first part, and with it the collection's name, can
      // be found from any of them.
      std::vector<std::size_t> parts;
      for (std::size_t part = 0; part < size; ++part) parts.push_back(index + part);
      for (std::size_t part = 0; part < size; ++part) {
        GeneratedTitle& title = titles_[index + part];
        title.kind = GeneratedKind::collection_film;
        title.title_en = base_en + SEQUELS[part].en;
        title.title_fa = base_fa + SEQUELS[part].fa;
        title.collection_id = collection_id;
        title.collection_parts = parts;
      }
    } else {
      GeneratedTitle& title = titles_[index];
      title.kind = only                             ? *only
                   : position == 1 || position == 7 ? GeneratedKind::series
                                                    : GeneratedKind::film;
      title.title_en = base_en;
      title.title_fa = base_fa;
      if (title.kind == GeneratedKind::series)
        title.seasons = static_cast<int>(1 + (index / 10 + position) % 3);
    }
    index += size;
  }
  for (std::size_t i = 0; i < count; ++i) {
    GeneratedTitle& title = titles_[i];
    // Below ten thousand titles the id depends on the count as well, so the same position has
    // another id in a catalogue of another size.
    title.imdb_id = generated_imdb_id(count, i);
    title.tmdb_id = FIRST_TITLE_ID + static_cast<std::int64_t>(i);
    by_imdb_[title.imdb_id] = i;
    (title.kind == GeneratedKind::series ? series_ : movies_)[title.tmdb_id] = i;
  }
}

std::string GeneratedCatalogue::links() const {
  std::string out;
  for (const auto& title : titles_) out += "https://www.imdb.com/title/" + title.imdb_id + "/\n";
  return out;
}

// Films and series have separate tables, so a film's id asked for as "tv" finds nothing. Any other
// kind is looked up among the films; tmdb_answer lets just "movie" and "tv" through. The pointer
// is good as long as the catalogue.
const GeneratedTitle* GeneratedCatalogue::by_tmdb(std::string_view kind, std::string_view id) const {
  const auto number = number_of(id);
  if (!number) return nullptr;
  const auto& table = kind == "tv" ? series_ : movies_;
  const auto it = table.find(*number);
  return it == table.end() ? nullptr : &titles_[it->second];
}

// Gives nothing for a path or id this catalogue does not know. Exactly "fa" selects the Persian
// text, any other language the English one.
std::optional<Json> GeneratedCatalogue::tmdb_answer(std::string_view path, std::string_view language) const {
  const auto parts = segments_of(path);
  // "/3/movie/80000002/credits" splits into four parts; the third is the id and the fourth, when
  // present, picks the answer.
  if (parts.size() < 3 || parts.size() > 4 || parts[0] != "3") return std::nullopt;
  const bool persian = language == "fa";
  const std::string_view kind = parts[1], id = parts[2];
  if (kind == "find" && parts.size() == 3) {
    const auto it = by_imdb_.find(id);
    if (it == by_imdb_.end()) return std::nullopt;
    const GeneratedTitle& title = titles_[it->second];
    const Json found = Json::array({Json{{"id", title.tmdb_id}}});
    const bool series = title.kind == GeneratedKind::series;
    // The title goes into one list only, and the other lists are present but empty, so a reader
    // learns from the filled one whether it is a film or a series.
    return Json{{"movie_results", series ? Json::array() : found},
                {"tv_results", series ? found : Json::array()},
                {"person_results", Json::array()},
                {"tv_episode_results", Json::array()}};
  }
  if (kind == "collection" && parts.size() == 3) {
    const auto number = number_of(id);
    // The check must come first, because collection throws for an id it does not know.
    if (!number || !collections_.contains(*number)) return std::nullopt;
    return collection(*number, persian);
  }
  if (kind != "movie" && kind != "tv") return std::nullopt;
  const GeneratedTitle* title = by_tmdb(kind, id);
  if (!title) return std::nullopt;
  // Past this line there are four parts, which makes the access to the last one valid.
  if (parts.size() == 3) return details(*title, persian);
  const std::string_view what = parts[3];
  if (what == "images") return images(*title);
  if (what == "credits") return credits(*title);
  if (what == "videos") return videos(*title);
  if (what == "external_ids") return Json{{"id", title->tmdb_id}, {"imdb_id", title->imdb_id}};
  return std::nullopt;
}

Json GeneratedCatalogue::details(const GeneratedTitle& title, bool persian) const {
  const bool series = title.kind == GeneratedKind::series;
  // The position drives all the made-up values below. The lookup throws for a title that is not
  // from this catalogue.
  const std::size_t i = by_imdb_.at(title.imdb_id);
  const char* name_key = series ? "name" : "title";
  Json doc = Json::object();
  doc["id"] = title.tmdb_id;
  // A series leaves its IMDb id out here; it is given under external_ids.
  if (!series) doc["imdb_id"] = title.imdb_id;
  doc[name_key] = persian ? title.title_fa : title.title_en;
  // Must be spelled as image expects it, and as images lists it for the same language.
  doc["poster_path"] = std::string(IMAGE_PREFIX) + title.imdb_id + (persian ? "_fa.jpg" : "_en.jpg");
  doc["backdrop_path"] = nullptr;
  if (series) doc["number_of_seasons"] = title.seasons;
  // The Persian answer brings only names, overview and poster; genres, dates, votes and money come
  // with the English one.
  if (persian) {
    doc["overview"] =
        series ? "سریالی ساختگی در " + std::to_string(title.seasons) + " فصل: " + title.title_fa + "."
               : "فیلمی ساختگی برای آزمون: " + title.title_fa + ".";
  } else {
    doc["overview"] =
        series ? "A made-up series in " + std::to_string(title.seasons) + " seasons: " + title.title_en + "."
               : "A made-up film for testing: " + title.title_en + ".";
    // The second genre is three places further in a list of eight, so the two never coincide.
    // Their ids run from 18 to 25 and from 30 to 37. Position 0 gets Drama and Science Fiction.
    doc["genres"] =
        Json::array({Json{{"id", 18 + i % GENRES.size()}, {"name", GENRES[i % GENRES.size()]}},
                     Json{{"id", 30 + (i + 3) % GENRES.size()}, {"name", GENRES[(i + 3) % GENRES.size()]}}});
    // Days stop at 28, so each date exists in its month. Position 40 gives 1990 + 5, month 5, day
    // 13: "1995-05-13".
    const std::string date =
        std::to_string(1990 + i % 35) + "-" + padded(1 + i % 12, 2) + "-" + padded(1 + i % 28, 2);
    doc[series ? "first_air_date" : "release_date"] = date;
    // Ranges from 5.0 to 9.4; position 2 gives 50 + 74 % 45 = 79, so 7.9.
    doc["vote_average"] = static_cast<double>(50 + (i * 37) % 45) / 10.0;
    doc["vote_count"] = 100 + (i * 131) % 5000;
    if (!series) {
      doc["runtime"] = 80 + i % 70;
      doc["budget"] = 1'000'000 * (1 + i % 50);
      // Every fourth film has a revenue of zero, so that case turns up as well; position 5 gives
      // 2,500,000 * 6 = 15,000,000.
      doc["revenue"] = i % 4 == 0 ? 0 : 2'500'000 * (1 + i % 40);
    }
    doc["original_language"] = LANGUAGES[i % LANGUAGES.size()];
    doc["production_countries"] = Json::array({Json{{"name", COUNTRIES[i % COUNTRIES.size()]}}});
    doc["production_companies"] =
        Json::array({Json{{"id", 100 + i}, {"name", "Studio " + std::to_string(i + 1)}}});
  }
  if (title.kind == GeneratedKind::collection_film) {
    std::string base_en, base_fa;
    // Built from the first part's words, since the film's own title may carry a sequel ending. The
    // name must match the one collection gives.
    title_words(title.collection_parts.front(), base_en, base_fa);
    doc["belongs_to_collection"] =
        Json{{"id", title.collection_id}, {"name", persian ? "مجموعهٔ " + base_fa : base_en + " Collection"}};
  }
  return doc;
}

Json GeneratedCatalogue::images(const GeneratedTitle& title) const {
  const std::string stem = std::string(IMAGE_PREFIX) + title.imdb_id;
  const std::size_t i = by_imdb_.at(title.imdb_id);
  auto poster = [&](const char* language, double votes) {
    return Json{{"aspect_ratio", 0.667}, {"height", POSTER_HEIGHT},
                {"iso_639_1", language}, {"file_path", stem + "_" + language + ".jpg"},
                {"vote_average", votes}, {"vote_count", 1 + i % 9},
                {"width", POSTER_WIDTH}};
  };
  // Every image with its tag; the server keeps those the request's languages ask for.
  return Json{{"id", title.tmdb_id},
              {"backdrops", Json::array()},
              {"logos", Json::array()},
              {"posters", Json::array({poster("fa", 5.318), poster("en", 5.246)})}};
}

Json GeneratedCatalogue::credits(const GeneratedTitle& title) const {
  const std::size_t i = by_imdb_.at(title.imdb_id);
  Json cast = Json::array();
  for (int k = 0; k < CAST_SIZE; ++k) {
    // Numbers people through the whole catalogue, so no two titles share one: cast place 1 of
    // position 2 is person 9, with id 500009. Names do repeat, as there are just eight given and
    // eight family names.
    const std::size_t person = i * CAST_SIZE + static_cast<std::size_t>(k);
    cast.push_back(Json{{"id", 500'000 + person},
                        {"name", std::string(GIVEN_NAMES[person % GIVEN_NAMES.size()]) + " " +
                                     FAMILY_NAMES[(person / GIVEN_NAMES.size() + k) % FAMILY_NAMES.size()]},
                        {"character", ROLES[(i + static_cast<std::size_t>(k)) % ROLES.size()]},
                        {"order", k},
                        {"profile_path", std::string(IMAGE_PREFIX) + title.imdb_id + "_cast" +
                                             std::to_string(k + 1) + ".png"}});
  }
  // The offsets differ within the eight names, so the director and the writer of one title never
  // share a given or a family name.
  const Json crew = Json::array({Json{{"name", std::string(GIVEN_NAMES[(i + 5) % GIVEN_NAMES.size()]) + " " +
                                                   FAMILY_NAMES[(i + 2) % FAMILY_NAMES.size()]},
                                      {"job", "Director"},
                                      {"department", "Directing"}},
                                 Json{{"name", std::string(GIVEN_NAMES[(i + 2) % GIVEN_NAMES.size()]) + " " +
                                                   FAMILY_NAMES[(i + 6) % FAMILY_NAMES.size()]},
                                      {"job", "Screenplay"},
                                      {"department", "Writing"}}});
  // TMDB puts a series' id after its lists, a film's before them.
  if (title.kind == GeneratedKind::series) return Json{{"cast", cast}, {"crew", crew}, {"id", title.tmdb_id}};
  return Json{{"id", title.tmdb_id}, {"cast", cast}, {"crew", crew}};
}

// The key is "g" and the last ten characters of the IMDb id, so both id lengths come to eleven:
// "tt802500007" gives "gt802500007" and "tt8000000007" gives "g8000000007".
Json GeneratedCatalogue::videos(const GeneratedTitle& title) const {
  // YouTube keys are eleven characters.
  // Appended, not "g" + text: GCC 12 sees a false overlap there at -O3.
  const std::string key = std::string(1, 'g').append(title.imdb_id, title.imdb_id.size() - 10);
  const bool series = title.kind == GeneratedKind::series;
  return Json{{"id", title.tmdb_id},
              {"results", Json::array({Json{{"site", "YouTube"},
                                            {"key", key},
                                            {"type", series ? "Teaser" : "Trailer"},
                                            {"name", series ? "Teaser" : "Trailer"}}})}};
}

Json GeneratedCatalogue::collection(std::int64_t collection_id, bool persian) const {
  const std::size_t first = collections_.at(collection_id);
  std::string base_en, base_fa;
  title_words(first, base_en, base_fa);
  Json parts = Json::array();
  // Lists the parts in release order of the sequels, each under the id that the film's own details
  // use.
  for (const std::size_t part : titles_[first].collection_parts) {
    const GeneratedTitle& title = titles_[part];
    parts.push_back(Json{{"id", title.tmdb_id}, {"title", persian ? title.title_fa : title.title_en}});
  }
  return Json{{"id", collection_id},
              {"name", persian ? "مجموعهٔ " + base_fa : base_en + " Collection"},
              {"parts", parts}};
}

// Takes paths apart strictly: "/gen_tt802500007_cast2.png" must hold a known id and one of the six
// variants. This also bounds the cache at six pictures per title.
std::optional<GeneratedImage> GeneratedCatalogue::image(std::string_view file_path) const {
  if (!file_path.starts_with(IMAGE_PREFIX)) return std::nullopt;
  const std::string_view rest = file_path.substr(std::string_view(IMAGE_PREFIX).size());
  const auto underscore = rest.find('_');
  if (underscore == std::string_view::npos || !by_imdb_.contains(rest.substr(0, underscore)))
    return std::nullopt;
  const std::string_view variant = rest.substr(underscore + 1);
  bool poster = variant == "en.jpg" || variant == "fa.jpg";
  bool cast = false;
  for (int k = 1; k <= CAST_SIZE && !poster && !cast; ++k)
    cast = variant == "cast" + std::to_string(k) + ".png";
  if (!poster && !cast) return std::nullopt;

  {
    std::lock_guard lock(images_mutex_);
    // The copy is made while the lock is still held, so the caller gets its own bytes and no
    // reference into the cache.
    if (auto it = images_.find(file_path); it != images_.end()) return it->second;
  }
  // Made outside the lock so that requests for other pictures need not wait;
  // two makers of one picture make the same bytes.
  const std::uint64_t seed = fnv1a(file_path);
  GeneratedImage made;
  if (poster) {
    made = {encoded(poster_picture(seed), "jpeg"), "image/jpeg"};
    // Without Qt's JPEG plugin the poster comes as PNG; readers look at the bytes.
    if (made.bytes.empty()) made = {encoded(poster_picture(seed), "png"), "image/png"};
  } else {
    made = {encoded(cast_picture(seed), "png"), "image/png"};
  }
  // A failure is not cached, so the next request tries again.
  if (made.bytes.empty()) return std::nullopt;
  std::lock_guard lock(images_mutex_);
  // If another thread stored the same picture meanwhile, emplace keeps that one.
  images_.emplace(std::string(file_path), made);
  return made;
}

// Paints the whole set ahead of requests and returns when it is done. The pictures are not
// returned; calling image leaves them in the cache.
void GeneratedCatalogue::make_images(unsigned threads) const {
  std::vector<std::string> paths;
  for (const auto& title : titles_) {
    const std::string stem = std::string(IMAGE_PREFIX) + title.imdb_id;
    paths.push_back(stem + "_en.jpg");
    paths.push_back(stem + "_fa.jpg");
    for (int k = 1; k <= CAST_SIZE; ++k) paths.push_back(stem + "_cast" + std::to_string(k) + ".png");
  }
  // The shared counter hands each path to one thread, and a quick thread simply takes more of
  // them.
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i = next++; i < paths.size(); i = next++) image(paths[i]);
  };
  // Declared after the paths, the counter and the lambda, so the threads are joined before those
  // go out of scope.
  std::vector<std::jthread> workers;
  // Counts from one because the calling thread works too: 4 means three workers and the caller, 0
  // or 1 the caller alone.
  for (unsigned t = 1; t < std::max(1u, threads); ++t) workers.emplace_back(work);
  work();
}

}  // namespace vidorel::standin
