#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/proxy_choice.h"
#include "metadata/lookup_failure.h"
#include "metadata/title_record.h"

// The title lookup: one IMDb id to one title record, through the memo, the
// response cache and TMDB (find, then the Persian and the English details,
// each with the title's other documents appended, in parallel).
namespace vidorel::metadata {

inline constexpr std::size_t TITLE_MEMO_SIZE = 100;

// The record, or nothing when the title cannot be looked up (the reason is in
// the log). proxy: the way of the TMDB requests, the user's proxy in the
// program. Never throws.
std::optional<TitleRecord> get_movie_or_tv_info(const std::string& imdb_id, const common::ProxyChoice& proxy);

// Parts of a record whose request failed after its retries, or whose
// document the answer lacked.
inline constexpr std::string_view PART_PERSIAN_DETAILS = "جزئیات فارسی";
inline constexpr std::string_view PART_ENGLISH_DETAILS = "جزئیات انگلیسی";
inline constexpr std::string_view PART_IMAGES = "فهرست پوستر‌ها";
inline constexpr std::string_view PART_CREDITS = "کارگردان و بازیگران";
inline constexpr std::string_view PART_VIDEOS = "تیزر‌ها";

// The record, or why there is none (lookup_failure_text words it). A record
// built while some requests failed lists what they would have given.
struct LookupOutcome {
  std::optional<TitleRecord> record;
  LookupFailure failure;
  std::vector<MissingPart> missing;
};
LookupOutcome lookup_title(const std::string& imdb_id, const common::ProxyChoice& proxy);

// Empties the in-process memo (tests, and the reset of the program).
void clear_title_memo();

// image base + "/t/p/w500" + file_path.
std::string tmdb_poster_url(const std::string& file_path);

}  // namespace vidorel::metadata
