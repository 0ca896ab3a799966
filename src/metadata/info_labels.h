#pragma once

#include <string_view>

// The labels of the fact sheet (info_dict), in its order. The composite
// poster and the social post read the sheet by these.
namespace vidorel::metadata {

inline constexpr std::string_view INFO_TITLE = "عنوان";
inline constexpr std::string_view INFO_RATING = "امتیاز IMDb";
inline constexpr std::string_view INFO_VOTE_COUNT = "تعداد رأی‌ها";
inline constexpr std::string_view INFO_GENRES = "ژانر";
inline constexpr std::string_view INFO_LANGUAGE = "زبان";
inline constexpr std::string_view INFO_COUNTRY = "کشور";
inline constexpr std::string_view INFO_YEAR = "سال";
inline constexpr std::string_view INFO_BUDGET = "بودجه";
inline constexpr std::string_view INFO_REVENUE = "درآمد";
inline constexpr std::string_view INFO_DIRECTOR = "کارگردان";
inline constexpr std::string_view INFO_ACTORS = "بازیگران";
inline constexpr std::string_view INFO_PRODUCTION_COMPANY = "شرکت سازنده";
inline constexpr std::string_view INFO_RUNTIME = "زمان";
inline constexpr std::string_view INFO_AGE_RATING = "رده سنی";
inline constexpr std::string_view INFO_WORLD_SALES = "فروش جهانی";
inline constexpr std::string_view INFO_WEEK_SALES = "فروش هفتگی";

}  // namespace vidorel::metadata
