#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Text helpers for every module: ASCII trimming and lowering for protocol
// text, one strict UTF-8 decoder, and Unicode white space and digits.
namespace vidorel::common {

// Space, tab, line feed, carriage return, form feed and vertical tab.
inline constexpr std::string_view ASCII_BLANKS = " \t\r\n\f\v";

// The text without leading and trailing ASCII blanks: for headers, files,
// command output and links, whose blanks are ASCII. Inline, so the platform
// layer below this library uses the one copy without linking to it.
inline std::string trim(std::string_view text) {
  const auto first = text.find_first_not_of(ASCII_BLANKS);
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(ASCII_BLANKS) - first + 1));
}

// ASCII letters lowered; other bytes unchanged, whatever the locale.
std::string ascii_lower(std::string_view text);

// Whether the bytes are well-formed UTF-8 (no overlongs, no surrogates).
bool is_valid_utf8(std::string_view text);

// Decodes the code point at pos and advances pos past it. A malformed
// sequence yields U+FFFD and advances by one byte.
char32_t next_code_point(std::string_view text, std::size_t& pos);

// Appends the UTF-8 form of c; a surrogate or a value past U+10FFFF is
// written as U+FFFD.
void append_utf8(std::string& out, char32_t c);

// The whole text decoded (malformed bytes as U+FFFD) and encoded back.
std::u32string utf8_to_u32(std::string_view text);
std::string u32_to_utf8(std::u32string_view text);

// White space as Unicode defines it (what a Python-style strip() removes).
bool is_unicode_space(char32_t c);

// The text without leading and trailing Unicode white space.
std::string strip_white_space(std::string_view text);

// Whether the text is empty or only Unicode white space (U+00A0, U+2003 ...),
// which a user reads as nothing.
bool is_blank(std::string_view text);

// Any decimal digit of the Unicode category Nd, not only 0-9.
bool is_unicode_decimal_digit(char32_t c);

// The value 0-9 of a Unicode decimal digit, or -1 for anything else.
int unicode_decimal_digit_value(char32_t c);

// Whether the text holds a letter of the Arabic script (the Arabic blocks,
// their supplement and extensions, the presentation forms), so a Persian
// title can be told from one that TMDB left in English or another script.
bool has_arabic_script_letter(std::string_view text);

// Left-to-right isolate marks (U+2066 LRI ... U+2069 PDI). A path or link set
// inside Persian text reads as one left-to-right run on screen when wrapped in
// them; files and the log keep the plain text.
inline constexpr std::string_view LRI = "\u2066";
inline constexpr std::string_view PDI = "\u2069";

// The text between LRI and PDI; an empty text stays empty.
std::string ltr_isolated(std::string_view text);

// The text without any of the isolate and embedding marks U+2066 to U+2069,
// for the log file, the terminal and every file written.
std::string strip_isolates(std::string_view text);

}  // namespace vidorel::common
