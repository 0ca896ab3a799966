#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vidorel::common {

// Whether a file's bytes hold what its reader expects.
using SoundContents = std::function<bool(std::string_view bytes)>;

// Run before a file is rewritten, so a save never silently destroys what the
// user had: a file that cannot be read or that is_sound refuses is kept aside
// (keep_aside) and kept_as names the copy. True when nothing is in the way
// (no file, a sound one, or one moved); false, with the reason, when the path
// is a folder (nothing may replace it) or the file cannot be moved.
bool keep_damaged_file(const std::filesystem::path& file, const SoundContents& is_sound, std::string& reason,
                       std::optional<std::filesystem::path>& kept_as);

}  // namespace vidorel::common
