#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Paths meet text here only: UTF-8 in the core, whatever the system's own
// encoding of file names (UTF-16 on Windows, bytes elsewhere).
namespace vidorel::common {

// UTF-8 text to a path and back, the same on every system.
std::filesystem::path utf8_path(std::string_view text);
std::string path_utf8(const std::filesystem::path& path);

// A name from outside data made fit for a file or folder name: each of the
// nine characters < > : " / \ | ? * and every control character (U+0000 to
// U+001F and U+007F) deleted; nothing else changes.
std::string sanitize_filename(std::string_view name);

}  // namespace vidorel::common
