/*
 * Rewrites text one code point at a time, copying what a terminal would print and replacing the
 * rest.
 */
#include "terminal_text.h"

#include "text.h"

namespace vidorel::cli {
namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

bool is_bidi_control(char32_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

bool obeyed_by_terminal(char32_t c, Lines lines) {
  // Decided before the range test below, which would also catch "\n" as it lies under 0x20.
  if (c == U'\n') return lines == Lines::one;
  return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || is_bidi_control(c);
}

}  // namespace

std::string terminal_safe(std::string_view text, Lines lines) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    // The call moves pos forward, so start to pos spans the bytes just read.
    const char32_t c = common::next_code_point(text, pos);
    // A malformed byte decodes as U+FFFD too; a real U+FFFD is three bytes.
    const bool malformed = c == 0xFFFD && text.substr(start, pos - start) != REPLACEMENT;
    if (malformed || obeyed_by_terminal(c, lines))
      out += REPLACEMENT;
    else
      out.append(text.substr(start, pos - start));
  }
  return out;
}

std::string terminal_message(std::string_view text, Lines lines) {
  // Isolates must go first; terminal_safe would turn them into U+FFFD.
  return terminal_safe(common::strip_isolates(text), lines);
}

}  // namespace vidorel::cli
