#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Small UTF-8 helpers shared by the metadata and folder code.
namespace vidorel::metadata {

// Whether the bytes are well-formed UTF-8 (no overlongs, no surrogates).
bool is_valid_utf8(std::string_view text);

// Decodes the code point at pos and advances pos past it. A malformed
// sequence yields U+FFFD and advances by one byte.
char32_t next_code_point(std::string_view text, std::size_t& pos);

// White space as Unicode defines it (what a Python-style strip() removes).
bool is_unicode_space(char32_t c);

// Any decimal digit of the Unicode category Nd, not only 0-9.
bool is_unicode_decimal_digit(char32_t c);

// The value 0-9 of a Unicode decimal digit, or -1 for anything else.
int unicode_decimal_digit_value(char32_t c);

// The text without leading and trailing Unicode white space.
std::string strip_white_space(std::string_view text);

// ASCII letters lowered; other bytes unchanged.
std::string ascii_lower(std::string_view text);

}  // namespace vidorel::metadata
