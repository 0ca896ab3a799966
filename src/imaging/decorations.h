#pragma once

#include <QImage>
#include <QSize>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "imaging/raster.h"

namespace vidorel::imaging {

inline constexpr Rgb NEON_BLUE{0, 150, 255};
inline constexpr std::string_view SYSTEM_CAPTION = "Quorvel سیستم";

// A new RGB image b pixels larger on every side: the image at (b, b) and a
// solid frame band with corner squares in the neon colour. On failure the
// error is logged and a copy of the image comes back.
QImage add_neon_border(const QImage& image, int border_width = 8, Rgb neon_color = NEON_BLUE);
// The frame alone, painted on a canvas that already holds the image at (b, b).
void paint_neon_frame(QImage& canvas, int border_width, Rgb neon_color);

// The logo (scaled to size, through its alpha) in a corner, the optional
// caption centred under it and then the system caption, all framed by
// add_neon_border: 16 pixels wider and higher than the image.
QImage add_logo_and_text(const QImage& image,
                         const std::optional<std::filesystem::path>& logo_path = std::nullopt,
                         const std::optional<std::string>& logo_text = std::nullopt,
                         std::string_view position = "top-right", QSize size = QSize(60, 60));

// The caption the posters carry: the publisher site's host name, or nothing
// when no site is configured.
std::optional<std::string> publisher_caption();
// "i.png" in the resource folder.
std::filesystem::path logo_file();

// A colour from the palette, uniformly, from one generator for the process.
Rgb pick_accent(std::span<const Rgb> palette);
void seed_accent_colours(std::uint32_t seed);

}  // namespace vidorel::imaging
