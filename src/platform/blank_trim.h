#pragma once

#include <string>
#include <string_view>

namespace vidorel::platform {

// The text without leading and trailing ASCII blanks, for system files and
// command output. The layer keeps its own: every library above depends on it.
std::string trim(std::string_view text);

}  // namespace vidorel::platform
