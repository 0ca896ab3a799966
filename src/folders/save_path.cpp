/*
 * Turns path text into an absolute, normalized path; blank text gives an empty string, and text
 * that cannot be made absolute comes back merely stripped.
 */
#include "folders/save_path.h"

#include <filesystem>
#include <system_error>

#include "common/text.h"
#include "folders/folder_naming.h"

namespace vidorel::folders {

std::string absolute_save_path(std::string_view text) {
  const std::string stripped = common::strip_white_space(text);
  if (stripped.empty()) return {};
  std::error_code ec;
  std::filesystem::path path = std::filesystem::absolute(common::utf8_path(stripped), ec);
  if (ec) return stripped;
  path = path.lexically_normal();
  // Drops a trailing separator: /films/ becomes /films, while a bare root such as / stays.
  if (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
  return common::path_utf8(path);
}

}  // namespace vidorel::folders
