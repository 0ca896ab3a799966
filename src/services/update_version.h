#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vidorel::services {

// The site's version text is the only remote text that goes into a file name
// and an address, so it is taken only in the strict form: groups of decimal
// digits separated by single dots, at most this long.
inline constexpr size_t MAX_VERSION_TEXT = 32;

bool is_version_text(std::string_view text);

// The version in the body of "version.txt" (trimmed), or nothing when the body
// is anything else.
std::optional<std::string> parse_site_version(std::string_view body);

// Group by group as numbers ("7.10.0" and "10.0" are newer than "7.9.1";
// "7.1" equals "7.1.0"). Texts that are not versions are never newer.
bool is_newer_version(std::string_view candidate, std::string_view current);

}  // namespace vidorel::services
