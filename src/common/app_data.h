#pragma once

#include <filesystem>
#include <stdexcept>

namespace vidorel::common {

// Thrown when the app data folder cannot be found or created; the programs
// catch it at start, print its text and stop.
class AppDataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The ".orvanta" folder in the per-user data folder, created with its parents
// on the first call and remembered for the life of the process.
const std::filesystem::path& get_app_data_dir();

// For tests and tools: use this folder instead (created on the next call).
void set_app_data_dir_for_testing(const std::filesystem::path& dir);

}  // namespace vidorel::common
