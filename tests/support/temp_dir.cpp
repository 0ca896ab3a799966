/*
 * Gives tests throwaway folders, an app data folder inside one, and small helpers to read and
 * write files there. ScopedAppData redirects the core's process-wide folder, log and settings copy
 * to its own TempDir, and log_records reads that log back.
 */
#include "temp_dir.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

#include "common/app_data.h"
#include "common/log.h"
#include "settings/settings_store.h"

namespace vidorel::test_support {

TempDir::TempDir() {
  std::random_device device;
  std::mt19937_64 engine(device());
  for (;;) {
    auto candidate = std::filesystem::temp_directory_path() / ("vidorel-test-" + std::to_string(engine()));
    std::error_code ec;
    // True only when this call made the folder; a name already taken gives false and another
    // number is tried, so no existing folder is adopted.
    if (std::filesystem::create_directory(candidate, ec)) {
      path_ = candidate;
      return;
    }
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  // Tests may leave read-only folders behind; give write access back first.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // Runs before the iterator steps into the entry, so a closed folder is opened up in time to be
    // walked.
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  }
  // The walk does not visit the root itself, and its entries can't be removed without write access
  // to it.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                               ec);
  std::filesystem::remove_all(path_, ec);
}

ScopedAppData::ScopedAppData() {
  common::set_app_data_dir_for_testing(dir_.path());
  common::open_log_file(dir_.path() / "orvanta.log");
  settings::forget_settings_copy_for_testing();
}

ScopedAppData::~ScopedAppData() {
  // The log is closed here because dir_ removes the folder right after this body.
  common::close_log_file();
  settings::forget_settings_copy_for_testing();
}

std::string read_text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

std::vector<std::string> log_records(const ScopedAppData& app) {
  std::vector<std::string> records;
  const std::string text = read_text(app / "orvanta.log");
  for (std::size_t start = 0; start < text.size();) {
    auto end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    // Cuts at the first separator only: "12:00 - INFO - ready" becomes "INFO - ready".
    records.push_back(line.substr(std::min(line.size(), line.find(" - ") + 3)));
    start = end + 1;
  }
  return records;
}

void write_text(const std::filesystem::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
}

}  // namespace vidorel::test_support
