#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

// Whether a file the user picked can serve as a custom poster. The window
// and the CLI ask before anything is made, so a file that only looks like an
// image never turns into a broken poster or a quiet switch to TMDB's.
namespace vidorel::imaging {

inline constexpr int CUSTOM_POSTER_MAX_SIDE = 12000;
inline constexpr std::int64_t CUSTOM_POSTER_MAX_PIXELS = 64'000'000;  // 256 MB decoded
inline constexpr std::uintmax_t CUSTOM_POSTER_MAX_BYTES = 100'000'000;

// Why the file cannot serve (a Persian sentence for the user), or nothing
// when it can: a JPEG, PNG, BMP or WebP by its content, at most
// CUSTOM_POSTER_MAX_SIDE on a side and CUSTOM_POSTER_MAX_PIXELS in all, that
// decodes completely (a JPEG to its end marker, a PNG to its IEND chunk).
std::optional<std::string> custom_poster_refusal(const std::filesystem::path& file);

}  // namespace vidorel::imaging
