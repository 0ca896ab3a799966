#include "common/number_text.h"

#include <array>
#include <charconv>
#include <system_error>

namespace vidorel::common {

std::string format_decimal(double value, int places) {
  // Room for the 308 digits of the largest double plus the places asked for.
  std::array<char, 400> buffer{};
  const int precision = places < 0 ? 0 : places > 60 ? 60 : places;
  const auto [end, error] =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, precision);
  if (error != std::errc()) return {};
  return std::string(buffer.data(), end);
}

std::optional<double> parse_decimal(std::string_view text) {
  // from_chars takes no '+', strtod takes one (and only one sign).
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace vidorel::common
