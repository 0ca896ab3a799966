#include "common/text.h"

#include <algorithm>
#include <array>

namespace vidorel::common {
namespace {

// The zero of every run of ten Nd digits (Unicode 14).
constexpr std::array<char32_t, 66> DIGIT_ZEROS = {
    0x30,    0x660,   0x6F0,   0x7C0,   0x966,   0x9E6,   0xA66,   0xAE6,   0xB66,   0xBE6,   0xC66,
    0xCE6,   0xD66,   0xDE6,   0xE50,   0xED0,   0xF20,   0x1040,  0x1090,  0x17E0,  0x1810,  0x1946,
    0x19D0,  0x1A80,  0x1A90,  0x1B50,  0x1BB0,  0x1C40,  0x1C50,  0xA620,  0xA8D0,  0xA900,  0xA9D0,
    0xA9F0,  0xAA50,  0xABF0,  0xFF10,  0x104A0, 0x10D30, 0x11066, 0x110F0, 0x11136, 0x111D0, 0x112F0,
    0x11450, 0x114D0, 0x11650, 0x116C0, 0x11730, 0x118E0, 0x11950, 0x11C50, 0x11D50, 0x11DA0, 0x16A60,
    0x16AC0, 0x16B50, 0x1D7CE, 0x1D7D8, 0x1D7E2, 0x1D7EC, 0x1D7F6, 0x1E140, 0x1E2F0, 0x1E950, 0x1FBF0};

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Length of the well-formed sequence at pos, 0 when malformed.
std::size_t sequence_length(std::string_view text, std::size_t pos, char32_t& out) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  std::size_t length;
  char32_t value;
  // The smallest value that needs this length; anything below it is an overlong form, such as C0
  // 80 for U+0000.
  char32_t minimum;
  if (lead < 0x80) {
    out = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    // A continuation byte with no lead before it, or a byte from 0xF8 up.
    return 0;
  }
  // A sequence cut off by the end of the text is malformed; this check also keeps the loop below
  // inside the text.
  if (pos + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[pos + i]);
    if (!is_continuation(byte)) return 0;
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    value = (value << 6) | (byte & 0x3F);
  }
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  out = value;
  return length;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    char32_t ignored;
    const std::size_t length = sequence_length(text, pos, ignored);
    if (length == 0) return false;
    pos += length;
  }
  return true;
}

// pos must be inside the text on entry, because the lead byte is read without a bounds check.
char32_t next_code_point(std::string_view text, std::size_t& pos) {
  char32_t value;
  const std::size_t length = sequence_length(text, pos, value);
  if (length == 0) {
    ++pos;
    return 0xFFFD;
  }
  pos += length;
  return value;
}

void append_utf8(std::string& out, char32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    // The high bits go into the lead byte and the low six into the continuation byte: U+00E9
    // becomes C3 A9.
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::u32string utf8_to_u32(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) out.push_back(next_code_point(text, pos));
  return out;
}

std::string u32_to_utf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) append_utf8(out, c);
  return out;
}

bool is_unicode_space(char32_t c) {
  switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x1C:
    case 0x1D:
    case 0x1E:
    case 0x1F:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

bool is_unicode_decimal_digit(char32_t c) { return unicode_decimal_digit_value(c) >= 0; }

int unicode_decimal_digit_value(char32_t c) {
  // Finds the first zero above c, so the entry before it starts the only run that can hold c:
  // 0x665 falls to 0x660 and gives 5, while 0x66A gives 10 and is refused. The table must stay
  // sorted for this.
  auto it = std::upper_bound(DIGIT_ZEROS.begin(), DIGIT_ZEROS.end(), c);
  if (it == DIGIT_ZEROS.begin()) return -1;
  const char32_t value = c - *(it - 1);
  return value < 10 ? static_cast<int>(value) : -1;
}

std::string strip_white_space(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = begin;
  std::size_t pos = 0;
  bool seen_text = false;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const char32_t c = next_code_point(text, pos);
    if (is_unicode_space(c)) continue;
    if (!seen_text) begin = start, seen_text = true;
    // Moves only past characters that are not space, so inner spaces stay and trailing ones fall
    // outside: U+00A0 followed by "a b " gives begin 2 and end 5.
    end = pos;
  }
  if (!seen_text) return {};
  return std::string(text.substr(begin, end - begin));
}

bool is_blank(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    if (!is_unicode_space(next_code_point(text, pos))) return false;
  }
  return true;
}

std::string ascii_lower(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) {
    // Bytes of multibyte UTF-8 characters are outside this range, so those characters stay whole.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

std::string ltr_isolated(std::string_view text) {
  if (text.empty()) return {};
  std::string out;
  out.reserve(text.size() + LRI.size() + PDI.size());
  out.append(LRI).append(text).append(PDI);
  return out;
}

std::string strip_isolates(std::string_view text) {
  // U+2066..U+2069 are E2 81 A6..A9 in UTF-8.
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // 0xE2 can only be a lead byte in well-formed UTF-8, so a match there does not start in the
    // middle of another character.
    if (i + 2 < text.size() && static_cast<unsigned char>(text[i]) == 0xE2 &&
        static_cast<unsigned char>(text[i + 1]) == 0x81 && static_cast<unsigned char>(text[i + 2]) >= 0xA6 &&
        static_cast<unsigned char>(text[i + 2]) <= 0xA9) {
      // Two bytes here and one from the loop's own step skip the whole mark.
      i += 2;
      continue;
    }
    out.push_back(text[i]);
  }
  return out;
}

namespace {

bool is_arabic_script_letter(char32_t c) {
  // Digits, punctuation, signs and the tatweel of the blocks are not letters.
  if (c >= 0x0620 && c <= 0x064A) return c != 0x0640;
  if (c >= 0x066E && c <= 0x06D3) return true;
  if (c == 0x06D5 || c == 0x06EE || c == 0x06EF || (c >= 0x06FA && c <= 0x06FC) || c == 0x06FF) return true;
  if (c >= 0x0750 && c <= 0x077F) return true;
  if (c >= 0x08A0 && c <= 0x08C9) return true;
  if (c >= 0xFB50 && c <= 0xFDFB) return !(c >= 0xFD3E && c <= 0xFD4F);
  if (c >= 0xFE70 && c <= 0xFEFC) return true;
  return false;
}

}  // namespace

bool has_arabic_script_letter(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();)
    if (is_arabic_script_letter(next_code_point(text, pos))) return true;
  return false;
}

}  // namespace vidorel::common
