#include "common/file_names.h"

#include <QChar>
#include <regex>

#include "common/paths.h"
#include "common/text.h"

namespace vidorel::common {
namespace {

constexpr char32_t ZWNJ = 0x200C;
constexpr char32_t ZWJ = 0x200D;

bool is_regional_indicator(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }

// Code points that complete the character before them: a cut just before
// one leaves a bare letter and a stray mark on the next screen.
bool extends_previous(char32_t c) {
  return QChar::isMark(c) || c == ZWJ || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF) ||
         (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0020 && c <= 0xE007F);
}

// The start of the last code point of text (text not empty).
std::size_t last_code_point_start(std::string_view text) {
  std::size_t at = text.size() - 1;
  for (int back = 0; back < 3 && at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80; ++back)
    --at;
  return at;
}

// Blanks and joiners are invisible at the end of a name, and Windows drops
// trailing blanks, so a cut that ends in them ends before them.
std::string_view without_trailing_blanks(std::string_view text) {
  while (!text.empty()) {
    const std::size_t start = last_code_point_start(text);
    std::size_t pos = start;
    const char32_t c = next_code_point(text, pos);
    if (pos != text.size() || !(is_unicode_space(c) || c == ZWNJ || c == ZWJ)) break;
    text = text.substr(0, start);
  }
  return text;
}

// The longest prefix of at most max_bytes that ends between two whole
// characters.
std::size_t cut_point(std::string_view text, std::size_t max_bytes) {
  std::size_t best = 0;
  std::size_t pos = 0;
  char32_t previous = 0;
  int indicators_before = 0;  // regional indicators in a row just before pos
  while (pos < text.size()) {
    const std::size_t start = pos;
    const char32_t c = next_code_point(text, pos);
    const bool splits_flag = is_regional_indicator(c) && indicators_before % 2 == 1;
    if (start > 0 && !extends_previous(c) && previous != ZWJ && !splits_flag) best = start;
    if (pos > max_bytes) return best;
    indicators_before = is_regional_indicator(c) ? indicators_before + 1 : 0;
    previous = c;
  }
  return text.size();
}

// The end of a poster name that must survive a cut: "_<n>.jpg" when it has
// one, else its extension.
std::string_view kept_poster_end(std::string_view name) {
  static const std::regex numbered(R"(_[0-9]+\.[jJ][pP][gG]$)");
  std::match_results<std::string_view::const_iterator> found;
  if (std::regex_search(name.begin(), name.end(), found, numbered))
    return name.substr(static_cast<std::size_t>(found.position(0)));
  const auto dot = name.rfind('.');
  if (dot != std::string_view::npos && dot > 0 && name.size() - dot <= MAX_EXTENSION_BYTES)
    return name.substr(dot);
  return {};
}

bool ends_with_jpg(std::string_view name) {
  return name.size() >= 4 && ascii_lower(name.substr(name.size() - 4)) == ".jpg";
}

// C1 controls and the marks that change the direction text is shown in.
bool hidden_control(char32_t c) {
  return (c >= 0x80 && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

std::string without_hidden_controls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    // Bytes that are no UTF-8 pass as they are: only whole controls go.
    if (!hidden_control(next_code_point(text, pos))) out.append(text.substr(start, pos - start));
  }
  return out;
}

std::string_view without_trailing_dots_and_blanks(std::string_view name) {
  while (!name.empty()) {
    const std::size_t start = last_code_point_start(name);
    std::size_t pos = start;
    const char32_t c = next_code_point(name, pos);
    if (pos != name.size() || !(c == '.' || is_unicode_space(c))) break;
    name = name.substr(0, start);
  }
  return name;
}

// CON, PRN, AUX, NUL, COM1-9, LPT1-9 and COM/LPT with a superscript 1-3, in
// any letter case: Windows opens the device for these, whatever follows the
// first dot.
bool is_device_name(std::string_view stem) {
  const std::string lower = ascii_lower(stem);
  if (lower == "con" || lower == "prn" || lower == "aux" || lower == "nul") return true;
  if (lower.size() < 4 || (lower.substr(0, 3) != "com" && lower.substr(0, 3) != "lpt")) return false;
  const std::string_view digit = std::string_view(lower).substr(3);
  return (digit.size() == 1 && digit[0] >= '1' && digit[0] <= '9') || digit == "\u00B9" ||
         digit == "\u00B2" || digit == "\u00B3";
}

// The name with "_" after a device name before its first dot; blanks just
// before that dot do not hide the device from Windows.
std::string without_device_name(std::string_view name) {
  const std::string_view first_part = name.substr(0, name.find('.'));
  const std::size_t stem_end = first_part.find_last_not_of(' ');
  if (stem_end == std::string_view::npos || !is_device_name(first_part.substr(0, stem_end + 1)))
    return std::string(name);
  // Built by appending: GCC 12's -Wrestrict misreads an insert here at -O3.
  std::string safe(name.substr(0, stem_end + 1));
  safe += '_';
  safe.append(name.substr(stem_end + 1));
  return safe;
}

}  // namespace

std::string clean_name_text(std::string_view text) {
  return without_hidden_controls(sanitize_filename(text));
}

std::string safe_file_name(std::string_view name, std::size_t max_bytes) {
  const std::string clean = clean_name_text(name);
  std::string safe = without_device_name(without_trailing_dots_and_blanks(clean));
  if (safe.size() > max_bytes && clean.size() <= max_bytes)
    safe = std::string(without_trailing_dots_and_blanks(cut_to_bytes(safe, max_bytes)));
  return safe;
}

std::string cut_to_bytes(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return std::string(text);
  return std::string(without_trailing_blanks(text.substr(0, cut_point(text, max_bytes))));
}

std::string within_name_limit(std::string_view head, std::string_view tail, std::size_t limit) {
  if (head.size() + tail.size() <= limit) return std::string(head) + std::string(tail);
  if (tail.size() > limit) return cut_to_bytes(std::string(head) + std::string(tail), limit);
  return cut_to_bytes(head, limit - tail.size()) + std::string(tail);
}

std::string within_name_limit_keeping_extension(std::string_view name) {
  const auto dot = name.rfind('.');
  const bool keep_extension =
      dot != std::string_view::npos && dot > 0 && name.size() - dot <= MAX_EXTENSION_BYTES;
  if (!keep_extension) return within_name_limit(name);
  return within_name_limit(name.substr(0, dot), name.substr(dot));
}

std::string poster_file_name(std::string_view title_en, int number) {
  std::string tail = "_";
  tail += std::to_string(number);
  tail += ".jpg";
  return safe_file_name(within_name_limit(clean_name_text(title_en), tail, MAX_REPLACED_FILE_NAME_BYTES),
                        MAX_REPLACED_FILE_NAME_BYTES);
}

std::string composite_file_name(std::string_view poster_file_name) {
  std::string name = clean_name_text("composite_" + std::string(poster_file_name));
  if (!ends_with_jpg(name)) name += ".jpg";
  const std::string_view whole = name;
  const std::string_view tail = kept_poster_end(whole);
  return safe_file_name(
      within_name_limit(whole.substr(0, whole.size() - tail.size()), tail, MAX_REPLACED_FILE_NAME_BYTES),
      MAX_REPLACED_FILE_NAME_BYTES);
}

std::string trailer_shortcut_name(std::string_view title_fa) {
  return safe_file_name(
      within_name_limit(clean_name_text(title_fa), TRAILER_SHORTCUT_SUFFIX, MAX_REPLACED_FILE_NAME_BYTES),
      MAX_REPLACED_FILE_NAME_BYTES);
}

}  // namespace vidorel::common
