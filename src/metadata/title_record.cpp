/*
 * Turns the parts of a looked-up film or series into one ordered JSON document and reads such a
 * document back through typed accessors. The builder and the accessors share nothing but the field
 * names, so a field renamed in one place must be renamed in the other and in the label table.
 * Values are checked on both sides: the builder replaces unusable numbers, and the accessors check
 * again because a document may come from an older cache file. The fact sheet is made by walking
 * the label table over a finished record.
 */
#include "metadata/title_record.h"

#include <algorithm>
#include <array>

#include "common/number_text.h"
#include "common/text.h"
#include "metadata/info_labels.h"

namespace vidorel::metadata {
namespace {

struct InfoRow {
  std::string_view label;
  std::string_view field;
};

// The order of the rows is the order of the fact sheet. make_title_record() writes no age_rating,
// world_sales or week_sales, so those rows come out as "-". The array size must equal the number
// of rows: with a larger size the rest would be rows with an empty label.
constexpr std::array<InfoRow, 16> INFO_ROWS = {{
    {INFO_TITLE, "title_fa"},
    {INFO_RATING, "rating"},
    {INFO_VOTE_COUNT, "vote_count"},
    {INFO_GENRES, "genres"},
    {INFO_LANGUAGE, "language"},
    {INFO_COUNTRY, "country"},
    {INFO_YEAR, "release_year"},
    {INFO_BUDGET, "budget"},
    {INFO_REVENUE, "revenue"},
    {INFO_DIRECTOR, "director"},
    {INFO_ACTORS, "actors"},
    {INFO_PRODUCTION_COMPANY, "production_company"},
    {INFO_RUNTIME, "runtime"},
    {INFO_AGE_RATING, "age_rating"},
    {INFO_WORLD_SALES, "world_sales"},
    {INFO_WEEK_SALES, "week_sales"},
}};

// Items that are not text are skipped one by one, so a single bad entry does not cost the whole
// list. A missing field and a field that is not an array both give an empty list.
std::vector<std::string> text_list(const Json& doc, std::string_view field) {
  std::vector<std::string> items;
  auto found = doc.find(field);
  if (found == doc.end() || !found->is_array()) return items;
  for (const auto& item : *found) {
    if (item.is_string()) items.push_back(item.get<std::string>());
  }
  return items;
}

std::string join(const std::vector<std::string>& items, std::string_view separator) {
  std::string joined;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) joined += separator;
    joined += items[i];
  }
  return joined;
}

// A number stored with a fraction part still counts when it is whole: 3.0 gives 3, while 3.5, text
// and null give nothing.
std::optional<std::int64_t> whole_number(const Json& doc, std::string_view field) {
  auto found = doc.find(field);
  if (found == doc.end()) return std::nullopt;
  if (found->is_number_integer()) return found->get<std::int64_t>();
  if (found->is_number_float()) {
    const double value = found->get<double>();
    if (value == static_cast<double>(static_cast<std::int64_t>(value)))
      return static_cast<std::int64_t>(value);
  }
  return std::nullopt;
}

Json json_texts(const std::vector<std::string>& items) {
  // Starting from an explicit array makes an empty list stored as [] and not as null, which
  // studios() and countries() rely on when they test for an array.
  Json list = Json::array();
  for (const auto& item : items) list.push_back(item);
  return list;
}

}  // namespace

std::vector<std::string> split_joined_names(const std::string& joined) {
  std::vector<std::string> names;
  std::size_t start = 0;
  // The bound includes the size itself, so text ending in the separator takes one more round with
  // an empty name, which is dropped. For "A, -, B" the rounds start at 0, 3 and 6 and give "A",
  // nothing and "B".
  while (start <= joined.size()) {
    const auto comma = joined.find(", ", start);
    // On the last name comma is npos, and the huge count it gives makes substr stop at the end of
    // the text.
    auto name = common::strip_white_space(joined.substr(start, comma - start));
    if (!name.empty() && name != "-") names.push_back(std::move(name));
    if (comma == std::string::npos) break;
    start = comma + 2;
  }
  return names;
}

Json number_or_dash(const Json& tmdb_value) { return tmdb_value.is_number() ? tmdb_value : Json("-"); }

// The order of the assignments is the stored order of the fields, so moving a line changes the
// bytes of the cache file.
Json make_title_record(const TitleRecordParts& parts) {
  Json doc = Json::object();
  doc["title_en"] = parts.title_en;
  doc["title_fa"] = parts.title_fa;
  doc["genres"] = json_texts(parts.genres);
  doc["poster_urls"] = json_texts(parts.poster_urls);
  doc["trailer_urls"] = json_texts(parts.trailer_urls);
  doc["release_year"] = parts.release_year;
  // The rating falls back to 0 and not to "-", so that the field stays a number.
  doc["rating"] = parts.rating.is_number() ? parts.rating : Json(0);
  doc["overview"] = parts.overview;
  doc["country"] = parts.country;
  doc["language"] = parts.language;
  doc["budget"] = number_or_dash(parts.budget);
  doc["revenue"] = number_or_dash(parts.revenue);
  doc["runtime"] = number_or_dash(parts.runtime);
  doc["production_company"] = parts.production_company;
  doc["vote_count"] = number_or_dash(parts.vote_count);
  doc["director"] = parts.director;
  doc["actors"] = parts.actors;
  // A series always gets the field, null when the count is unknown; for a film it is absent, which
  // has() can tell apart.
  if (parts.media_type == "tv") {
    doc["number_of_seasons"] = parts.number_of_seasons.is_number() ? parts.number_of_seasons : Json(nullptr);
  }
  doc["media_type"] = parts.media_type;
  if (parts.media_type != "tv" && !parts.collection_id.is_null()) {
    doc["collection_id"] = parts.collection_id;
    doc["collection_name"] = parts.collection_name;
    doc["collection_name_fa"] = parts.collection_name_fa;
  }
  doc["credits_data"] = parts.credits_data.is_object() ? parts.credits_data : Json::object();
  doc["tmdb_id"] = parts.tmdb_id.is_number_integer() ? parts.tmdb_id : Json(nullptr);
  doc["release_date"] = parts.release_date;
  doc["backdrop_url"] = parts.backdrop_url;
  doc["studios"] = json_texts(parts.studios);
  doc["countries"] = json_texts(parts.countries);
  return doc;
}

// The constructor takes any JSON value, so doc may be something other than an object. A field
// holding null still counts as present.
bool TitleRecord::has(std::string_view field) const {
  return doc.is_object() && doc.find(field) != doc.end();
}

// An empty text is a value like any other and is returned as it is; fallback stands in only for a
// missing field or a wrong type.
std::string TitleRecord::text_or(std::string_view field, std::string_view fallback) const {
  if (!doc.is_object()) return std::string(fallback);
  auto found = doc.find(field);
  if (found == doc.end() || !found->is_string()) return std::string(fallback);
  return found->get<std::string>();
}

std::string TitleRecord::title_en() const { return text_or("title_en", UNKNOWN_TITLE); }

std::string TitleRecord::title_fa() const {
  // The empty fallback makes a missing title and a blank one take the same way to title_en(),
  // which itself ends in UNKNOWN_TITLE.
  std::string title = text_or("title_fa", "");
  return common::is_blank(title) ? title_en() : title;
}

std::vector<std::string> TitleRecord::genres() const {
  return doc.is_object() ? text_list(doc, "genres") : std::vector<std::string>{};
}

std::string TitleRecord::genres_joined() const { return join(genres(), ", "); }

std::vector<std::string> TitleRecord::poster_urls() const {
  return doc.is_object() ? text_list(doc, "poster_urls") : std::vector<std::string>{};
}

std::vector<std::string> TitleRecord::trailer_urls() const {
  return doc.is_object() ? text_list(doc, "trailer_urls") : std::vector<std::string>{};
}

std::string TitleRecord::release_year() const { return text_or("release_year", ""); }

double TitleRecord::rating() const {
  if (!has("rating")) return 0;
  const Json& value = doc.at("rating");
  return value.is_number() ? value.get<double>() : 0.0;
}

std::string TitleRecord::rating_text() const { return common::format_decimal(rating(), 1); }

std::string TitleRecord::overview() const { return text_or("overview", NO_OVERVIEW_TEXT); }
std::string TitleRecord::country() const { return text_or("country", "-"); }
std::string TitleRecord::language() const { return text_or("language", UNKNOWN_TEXT); }

Json TitleRecord::budget() const { return has("budget") ? number_or_dash(doc.at("budget")) : Json("-"); }
Json TitleRecord::revenue() const { return has("revenue") ? number_or_dash(doc.at("revenue")) : Json("-"); }
Json TitleRecord::runtime() const { return has("runtime") ? number_or_dash(doc.at("runtime")) : Json("-"); }
Json TitleRecord::vote_count() const {
  return has("vote_count") ? number_or_dash(doc.at("vote_count")) : Json("-");
}

std::string TitleRecord::production_company() const { return text_or("production_company", "-"); }
std::string TitleRecord::director() const { return text_or("director", "-"); }
std::string TitleRecord::actors() const { return text_or("actors", "-"); }

std::optional<std::int64_t> TitleRecord::number_of_seasons() const {
  const auto seasons = doc.is_object() ? whole_number(doc, "number_of_seasons") : std::nullopt;
  // A stored count of 1000 is read as 200; the document itself keeps 1000.
  return seasons ? std::optional(std::min(*seasons, MAX_SEASONS)) : std::nullopt;
}

std::string TitleRecord::media_type() const { return text_or("media_type", "movie"); }

std::optional<std::int64_t> TitleRecord::collection_id() const {
  return doc.is_object() ? whole_number(doc, "collection_id") : std::nullopt;
}

std::string TitleRecord::collection_name() const { return text_or("collection_name", ""); }
std::string TitleRecord::collection_name_fa() const { return text_or("collection_name_fa", ""); }

std::string TitleRecord::collection_display_name() const {
  std::string name = collection_name_fa();
  if (!name.empty()) return name;
  // Only an absent member gives the fallback name. A collection_name that is present but empty is
  // returned as "".
  if (!has("collection_name")) return std::string(COLLECTION_FALLBACK_NAME);
  return collection_name();
}

const Json& TitleRecord::credits_data() const {
  // The result is a reference, so the empty object must outlive the call. Otherwise the reference
  // points into doc and holds only while the record lives and its document is unchanged.
  static const Json empty = Json::object();
  if (!has("credits_data")) return empty;
  const Json& credits = doc.at("credits_data");
  return credits.is_object() ? credits : empty;
}

std::optional<std::int64_t> TitleRecord::tmdb_id() const {
  if (!doc.is_object()) return std::nullopt;
  // A null tmdb_id, as the builder stores for an unknown id, also moves on to the id inside the
  // credits document.
  if (auto id = whole_number(doc, "tmdb_id")) return id;
  return whole_number(credits_data(), "id");
}

std::string TitleRecord::release_date() const { return text_or("release_date", ""); }
std::string TitleRecord::backdrop_url() const { return text_or("backdrop_url", ""); }

std::vector<std::string> TitleRecord::studios() const {
  // A stored array is final even when it is empty; only a record without one is split from the
  // joined text, where the default "-" gives an empty list.
  if (has("studios") && doc.at("studios").is_array()) return text_list(doc, "studios");
  return split_joined_names(production_company());
}

std::vector<std::string> TitleRecord::countries() const {
  if (has("countries") && doc.at("countries").is_array()) return text_list(doc, "countries");
  return split_joined_names(country());
}

Json info_dict(const TitleRecord& record) {
  Json sheet = Json::object();
  for (const auto& row : INFO_ROWS) {
    const std::string label(row.label);
    if (row.label == INFO_GENRES) {
      const std::string genres = record.genres_joined();
      sheet[label] = genres.empty() ? "-" : genres;
    } else if (record.has(row.field)) {
      // The raw value is copied, not the accessor's: a blank title_fa stays blank here, and
      // number_of_seasons' kind of bounding does not apply to any row.
      sheet[label] = record.doc.at(std::string(row.field));
    } else {
      sheet[label] = "-";
    }
  }
  return sheet;
}

}  // namespace vidorel::metadata
