#pragma once

#include <QByteArray>
#include <QImage>
#include <array>
#include <filesystem>
#include <string>

namespace vidorel::imaging {

// The sizes an icon file holds, each a PNG-compressed 32-bit RGBA image.
inline constexpr std::array<int, 7> ICON_SIZES{16, 24, 32, 48, 64, 128, 256};

// A Windows ICO file: the icon at 256 × 256 and reduced from it (Lanczos) to
// every other size; empty when encoding fails.
QByteArray encode_ico(const QImage& icon);
bool write_ico(const QImage& icon, const std::filesystem::path& file, std::string* error = nullptr);

}  // namespace vidorel::imaging
