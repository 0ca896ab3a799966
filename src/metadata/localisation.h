#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Persian names for the facts TMDB gives in English: genres, languages,
// production countries. The tables are fixed; every lookup is safe to call
// from any thread.
namespace vidorel::metadata {

// What both lookups give for an empty value or "-".
inline constexpr std::string_view UNKNOWN_TEXT = "نامشخص";

using NamePair = std::pair<std::string_view, std::string_view>;

// The 30 TMDB genre names (exact, case and spaces count) with their Persian
// names, in table order.
const std::vector<NamePair>& genre_table();
// The 38 ISO 639-1 codes (lower case) of get_language_name.
const std::vector<NamePair>& language_table();
// The 87 English country names (TMDB's and a few short forms) of get_country_name.
const std::vector<NamePair>& country_table();

// The Persian name of a TMDB genre, or the name unchanged when the table lacks it.
std::string genre_translate(std::string_view genre_name);

// "نامشخص" for "" or "-"; else the code lowered and stripped, replaced by its
// Persian name when the table has it.
std::string get_language_name(std::string_view code);

// "نامشخص" for "" or "-"; else the stripped text's Persian name, or for a
// comma-separated list each stripped part's name (unknown parts unchanged)
// joined with ", ". Persian input comes back unchanged, so applying it twice
// does no harm.
std::string get_country_name(std::string_view name);

}  // namespace vidorel::metadata
