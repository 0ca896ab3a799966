#include "services/update_version.h"

#include <vector>

#include "common/text.h"

namespace vidorel::services {
namespace {

// Groups without leading zeros, so numbers of any length compare as text.
std::vector<std::string_view> groups(std::string_view version) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= version.size()) {
    size_t dot = version.find('.', start);
    if (dot == std::string_view::npos) dot = version.size();
    // The parts are views into the caller's text, which has to outlive them.
    auto part = version.substr(start, dot - start);
    while (part.size() > 1 && part.front() == '0') part.remove_prefix(1);
    parts.push_back(part);
    start = dot + 1;
  }
  while (parts.size() > 1 && parts.back() == "0") parts.pop_back();
  // Trailing zero groups are gone by now, so "7.0.0" is just "7".
  return parts;
}

int compare_group(std::string_view a, std::string_view b) {
  // Without leading zeros the longer number is the larger: "10" beats "9", though plain text order
  // says otherwise.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b);
}

}  // namespace

bool is_version_text(std::string_view text) {
  if (text.empty() || text.size() > MAX_VERSION_TEXT) return false;
  // A dot needs a digit before it and the text must end in a digit, which rules out ".7", "7..1"
  // and "7.".
  bool previous_digit = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      previous_digit = true;
    } else if (c == '.' && previous_digit) {
      previous_digit = false;
    } else {
      return false;
    }
  }
  return previous_digit;
}

std::optional<std::string> parse_site_version(std::string_view body) {
  const auto text = common::trim(body);
  if (!is_version_text(text)) return std::nullopt;
  return std::string(text);
}

bool is_newer_version(std::string_view candidate, std::string_view current) {
  if (!is_version_text(candidate) || !is_version_text(current)) return false;
  const auto a = groups(candidate);
  const auto b = groups(current);
  for (size_t i = 0; i < a.size() || i < b.size(); ++i) {
    // A missing group counts as zero, so "7.1" against "7.1.2" compares 0 with 2 in the third
    // place.
    const std::string_view x = i < a.size() ? a[i] : "0";
    const std::string_view y = i < b.size() ? b[i] : "0";
    if (const int order = compare_group(x, y); order != 0) return order > 0;
  }
  return false;
}

}  // namespace vidorel::services
