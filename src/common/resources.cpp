#include "common/resources.h"

#include <mutex>
#include <optional>
#include <system_error>

#include "common/paths.h"
#include "platform/platform.h"

namespace vidorel::common {
namespace {

std::mutex resource_mutex;
std::optional<std::filesystem::path> chosen;

std::filesystem::path find_resource_dir() {
  std::error_code ec;
  const auto exe_dir = platform::executable_dir();
  if (!exe_dir.empty()) {
    for (const auto& candidate : {exe_dir / "resources", exe_dir / ".." / "share" / "vidorel"}) {
      if (std::filesystem::is_directory(candidate, ec))
        return std::filesystem::weakly_canonical(candidate, ec);
    }
  }
  // Also reached when the executable's folder is unknown; if this fails too, the result is an
  // empty path and not an exception.
  return std::filesystem::current_path(ec);
}

}  // namespace

const std::filesystem::path& resource_dir() {
  std::lock_guard lock(resource_mutex);
  if (!chosen) chosen = find_resource_dir();
  return *chosen;
}

std::filesystem::path resource_path(std::string_view relative) {
  return resource_dir() / utf8_path(relative);
}

void set_resource_dir_for_testing(const std::filesystem::path& dir) {
  std::lock_guard lock(resource_mutex);
  chosen = dir;
}

}  // namespace vidorel::common
