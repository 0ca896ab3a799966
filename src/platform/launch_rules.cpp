#include "platform/launch_rules.h"

namespace vidorel::platform {

std::string quote_windows_argument(std::string_view argument) {
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string_view::npos)
    return std::string(argument);
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count only before a quote: there each one must be doubled,
    // and the quote itself escaped.
    if (c == '"')
      quoted.append(2 * backslashes + 1, '\\');
    else
      quoted.append(backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  // Trailing backslashes sit before the closing quote, so they are doubled too.
  quoted.append(2 * backslashes, '\\');
  quoted += '"';
  return quoted;
}

std::string windows_command_line(std::string_view program, const std::vector<std::string>& arguments) {
  // Appended piece by piece: GCC 12 sees a false overlap in "x" + text at -O3.
  std::string line(1, '"');
  line.append(program).append(1, '"');
  for (const auto& argument : arguments) line.append(1, ' ').append(quote_windows_argument(argument));
  return line;
}

bool is_openable_url(std::string_view url) {
  size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return false;
  std::string scheme;
  for (char c : url.substr(0, scheme_end))
    scheme += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  if (scheme != "http" && scheme != "https") return false;
  for (char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F || c == '"' || c == '\\') return false;
  }
  const auto rest = url.substr(scheme_end + 3);
  const auto host_end = rest.find_first_of("/?#");
  auto authority = rest.substr(0, host_end);
  if (const auto at = authority.rfind('@'); at != std::string_view::npos)
    authority = authority.substr(at + 1);
  const auto host = authority.substr(
      0, authority.rfind(':') == std::string_view::npos || authority.back() == ']' ? authority.size()
                                                                                   : authority.rfind(':'));
  return !host.empty();
}

}  // namespace vidorel::platform
