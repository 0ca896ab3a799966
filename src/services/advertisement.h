#pragma once

#include <optional>
#include <string>

namespace vidorel::services {

// The advertisement fragment from the service (trimmed), as it came; nothing
// on any failure, another status or an empty body, or with no service.
std::optional<std::string> fetch_advertisement();

// The fragment shown when the service gives none; without a configured site
// it has no link line.
std::string builtin_advertisement_fragment();

// What the panel shows: the fetched fragment reduced to the safe subset, or
// the built-in one when nothing (or nothing visible) is left of it.
std::string load_advertisement_html();

// The plain label used where no HTML label can be made.
std::string plain_advertisement_text();

}  // namespace vidorel::services
