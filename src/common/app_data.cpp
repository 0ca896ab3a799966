#include "common/app_data.h"

#include <mutex>
#include <optional>
#include <string>
#include <system_error>

#include "common/paths.h"
#include "platform/platform.h"

namespace vidorel::common {
namespace {

std::mutex dir_mutex;
std::optional<std::filesystem::path> chosen_dir;
std::optional<std::filesystem::path> created_dir;

}  // namespace

const std::filesystem::path& get_app_data_dir() {
  std::lock_guard lock(dir_mutex);
  if (created_dir) return *created_dir;

  std::filesystem::path dir;
  if (chosen_dir) {
    dir = *chosen_dir;
  } else {
    const auto root = platform::user_data_root();
    if (root.empty())
      throw AppDataError("no per-user data folder: neither APPDATA, XDG_CONFIG_HOME nor HOME is set");
    dir = root / ".orvanta";
  }
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec || !std::filesystem::is_directory(dir))
    throw AppDataError("cannot create the app data folder " + path_utf8(dir) + ": " +
                       (ec ? ec.message() : std::string("not a folder")));
  // Set only after the folder is known to exist, so a failed call is tried afresh next time.
  // Callers get a reference to this value, which lasts until the test override resets it.
  created_dir = dir;
  return *created_dir;
}

std::optional<std::filesystem::path> ensure_app_data_dir(std::string* error) {
  try {
    const auto dir = get_app_data_dir();
    std::error_code ec;
    // The remembered path is returned without a look at the disk, so the folder may be gone by
    // now.
    if (std::filesystem::is_directory(dir, ec)) return dir;
    std::filesystem::create_directories(dir, ec);
    if (!ec && std::filesystem::is_directory(dir, ec)) return dir;
    if (error)
      *error =
          "cannot create the app data folder " + path_utf8(dir) + ": " + (ec ? ec.message() : "not a folder");
  } catch (const AppDataError& e) {
    if (error) *error = e.what();
  }
  return std::nullopt;
}

void set_app_data_dir_for_testing(const std::filesystem::path& dir) {
  std::lock_guard lock(dir_mutex);
  chosen_dir = dir;
  created_dir.reset();
}

}  // namespace vidorel::common
