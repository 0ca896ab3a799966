#include "common/damaged_file.h"

#include <system_error>

#include "common/atomic_file.h"
#include "common/paths.h"

namespace vidorel::common {

bool keep_damaged_file(const std::filesystem::path& file, const SoundContents& is_sound, std::string& reason,
                       std::optional<std::filesystem::path>& kept_as) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const auto status = fs::symlink_status(file, ec);
  if (status.type() == fs::file_type::not_found) return true;
  if (fs::is_directory(status)) {
    reason = path_utf8(file) + " is a folder, not a file";
    return false;
  }
  std::string bytes;
  if (read_file(file, bytes) && is_sound(bytes)) return true;
  kept_as = keep_aside(file, &reason);
  return kept_as.has_value();
}

}  // namespace vidorel::common
