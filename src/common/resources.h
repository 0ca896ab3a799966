#pragma once

#include <filesystem>
#include <string_view>

namespace vidorel::common {

// The folder of the program's own data files: "resources" beside the
// executable, else the installed share folder, else the working directory.
const std::filesystem::path& resource_dir();

// relative joined onto the resource folder.
std::filesystem::path resource_path(std::string_view relative);

// For tests and tools.
void set_resource_dir_for_testing(const std::filesystem::path& dir);

}  // namespace vidorel::common
