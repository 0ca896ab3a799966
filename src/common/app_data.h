#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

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

// The same folder, made again when it was removed after the first call, for
// code about to write into it. Nothing, with the reason in error, when it
// cannot be had; never throws.
std::optional<std::filesystem::path> ensure_app_data_dir(std::string* error = nullptr);

// For tests and tools: use this folder instead (created on the next call).
void set_app_data_dir_for_testing(const std::filesystem::path& dir);

}  // namespace vidorel::common
