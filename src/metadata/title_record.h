#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json_io.h"
#include "metadata/localisation.h"

// The title record: everything known about one film or series after a lookup.
// It stays an ordered JSON object, the same in memory and in the response
// cache, so a cache file read and written again is byte for byte the same.
//
// Fields, in stored order ("-" means the text "-"):
//   title_en            text      "Unknown" when TMDB lacks it
//   title_fa            text      falls back to title_en
//   genres              [text]    Persian names where the genre table has them
//   poster_urls         [text]
//   trailer_urls        [text]
//   release_year        text      four characters or ""
//   rating              number    0..10 with a fraction, default 0
//   overview            text      NO_OVERVIEW_TEXT when none
//   country             text      Persian names joined by ", ", default "-"
//   language            text      Persian name or the code, default "نامشخص"
//   budget              int | "-"
//   revenue             int | "-"
//   runtime             int | "-"
//   production_company  text      default "-"
//   vote_count          int | "-"
//   director            text      default "-"
//   actors              text      default "-"
//   number_of_seasons   int | null   series ("tv") only
//   media_type          "movie" | "tv"
//   collection_id       int          films in a collection only; absent otherwise
//   collection_name     text         with collection_id
//   collection_name_fa  text         with collection_id
//   credits_data        object       TMDB's Persian credits whole; {} when that failed
//   tmdb_id             int | null   the find step's id
//   release_date        text         release or first-air date, "YYYY-MM-DD" or ""
//   backdrop_url        text         the first backdrop at TMDB's original size, or ""
//   studios             [text]       production company names
//   countries           [text]       Persian country names
//
// The last five came later: a record cached before them still reads, the
// accessors falling back to what the older fields hold.
//
// make_title_record() builds one from its parts in this order; TitleRecord
// reads one, each accessor giving the default above when a field is missing
// or has the wrong type.
namespace vidorel::metadata {

inline constexpr std::string_view NO_OVERVIEW_TEXT = "خلاصه داستان در دسترس نیست.";
inline constexpr std::string_view UNKNOWN_TITLE = "Unknown";
// Shown for a collection whose record has no collection_name member.
inline constexpr std::string_view COLLECTION_FALLBACK_NAME = "کالکشن";

// The parts of a record, with the defaults used when TMDB lacks a value.
// Number fields hold TMDB's value as given (use number_or_dash for the
// int | "-" fields), so integers stay integers in the cache file.
// The most seasons a series is taken to have.
inline constexpr std::int64_t MAX_SEASONS = 200;

struct TitleRecordParts {
  std::string title_en{UNKNOWN_TITLE};
  std::string title_fa;
  std::vector<std::string> genres;
  std::vector<std::string> poster_urls;
  std::vector<std::string> trailer_urls;
  std::string release_year;
  Json rating = 0;
  std::string overview{NO_OVERVIEW_TEXT};
  std::string country = "-";
  std::string language{UNKNOWN_TEXT};
  Json budget = "-";
  Json revenue = "-";
  Json runtime = "-";
  std::string production_company = "-";
  Json vote_count = "-";
  std::string director = "-";
  std::string actors = "-";
  std::string media_type = "movie";
  Json number_of_seasons = nullptr;  // written for "tv" records only
  Json collection_id = nullptr;      // null: no collection fields at all
  std::string collection_name;
  std::string collection_name_fa;
  Json credits_data = Json::object();
  Json tmdb_id = nullptr;
  std::string release_date;
  std::string backdrop_url;
  std::vector<std::string> studios;
  std::vector<std::string> countries;
};

// TMDB's number unchanged, or "-" when it is missing or not a number.
Json number_or_dash(const Json& tmdb_value);

// The record document in stored order: number_of_seasons only for "tv", the
// three collection fields only for a film with a collection_id.
Json make_title_record(const TitleRecordParts& parts);

struct TitleRecord {
  Json doc = Json::object();

  TitleRecord() = default;
  explicit TitleRecord(Json document) : doc(std::move(document)) {}

  bool has(std::string_view field) const;
  // A text field, or fallback when missing or not text.
  std::string text_or(std::string_view field, std::string_view fallback) const;

  std::string title_en() const;
  std::string title_fa() const;  // title_en() when missing or blank
  std::vector<std::string> genres() const;
  std::string genres_joined() const;  // ", " between names; "" when none
  std::vector<std::string> poster_urls() const;
  std::vector<std::string> trailer_urls() const;
  std::string release_year() const;
  double rating() const;
  std::string rating_text() const;  // one decimal: 8 -> "8.0", 6.456 -> "6.5"
  std::string overview() const;
  std::string country() const;
  std::string language() const;
  Json budget() const;  // number or "-"
  Json revenue() const;
  Json runtime() const;
  std::string production_company() const;
  Json vote_count() const;
  std::string director() const;
  std::string actors() const;
  // TMDB's count, bounded by MAX_SEASONS: every reader makes a folder, a
  // line or a picture per season, and a hostile count must not make 10^18.
  std::optional<std::int64_t> number_of_seasons() const;
  std::string media_type() const;  // "movie" when missing
  bool is_series() const { return media_type() == "tv"; }
  std::optional<std::int64_t> collection_id() const;
  std::string collection_name() const;
  std::string collection_name_fa() const;
  // collection_name_fa when not empty, else collection_name, else "کالکشن"
  // when the record has no collection_name member.
  std::string collection_display_name() const;
  const Json& credits_data() const;  // an empty object when missing
  // The find step's id; for an older record the credits document's.
  std::optional<std::int64_t> tmdb_id() const;
  std::string release_date() const;  // "" when unknown
  std::string backdrop_url() const;  // "" when none
  // The lists; for an older record production_company and country split at ", ".
  std::vector<std::string> studios() const;
  std::vector<std::string> countries() const;
};

// The names of a field joined with ", " (director, actors, country,
// production_company); "-", the fields' default, and "-" entries name nothing.
std::vector<std::string> split_joined_names(const std::string& joined);

// The fact sheet of a record: each label mapped to the record's value
// unchanged (numbers stay numbers), "-" where the record lacks it; "ژانر" is
// the genres joined by ", " or "-". The last three labels are always "-".
Json info_dict(const TitleRecord& record);

}  // namespace vidorel::metadata
