#pragma once

// Raster operations on QImage, usable without a QGuiApplication. Opaque images
// are Format_RGB32 and translucent ones Format_ARGB32_Premultiplied: both keep
// one 32-bit pixel per position, which is what the resampler and the blur read.

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vidorel::imaging {

inline constexpr int IMAGE_QUALITY = 85;

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Rgba&) const = default;
};

inline QRgb to_qrgb(Rgb c) { return qRgb(c.r, c.g, c.b); }

// value / 255 rounded, for value in [0, 255 * 255], without a division.
inline std::uint32_t div255(std::uint32_t value) {
  value += 128;
  return (value + (value >> 8)) >> 8;
}

// Opaque copy (alpha dropped, not flattened) and translucent copy.
QImage to_rgb(const QImage& image);
QImage to_rgba(const QImage& image);

// Separable Lanczos filter of support 3; when reducing, the kernel is widened
// by the reduction factor so every source pixel contributes.
QImage resize_lanczos(const QImage& image, int width, int height);
// The same into target's pixels (an RGB32 or ARGB32_Premultiplied image that
// may be a view on a larger one), at target's size.
void resize_lanczos_into(const QImage& image, QImage& target);
// The same with a solid colour composited over every pixel as it is written,
// equal to resize_lanczos_into followed by overlay_colour in one pass. Pixels
// inside hidden (what the caller covers next) may be left as they were.
void resize_lanczos_into(const QImage& image, QImage& target, Rgba overlay,
                         std::span<const QRect> hidden = {});

// Gaussian blur with standard deviation sigma (kernel cut at ceil(3 sigma)),
// all four channels, edges extended.
void gaussian_blur(QImage& image, double sigma);
// The same on one 8-bit plane (stride in bytes).
void gaussian_blur_plane(std::uint8_t* data, int width, int height, int stride, double sigma);

// rect may reach outside the image; pixels there are black (transparent
// black for a translucent image).
QImage crop(const QImage& image, const QRect& rect);

// Source-over of a solid colour over the whole image.
void overlay_colour(QImage& image, Rgba colour);

// Copies the colour channels of source at position, ignoring its alpha.
void paste(QImage& target, const QImage& source, QPoint position);
// Source-over using source's own alpha.
void paste_over(QImage& target, const QImage& source, QPoint position);
// target = source × mask + target × (1 − mask), all channels; mask is Grayscale8
// of source's size.
void paste_with_mask(QImage& target, const QImage& source, QPoint position, const QImage& mask);

// Greyscale masks, 255 inside, 0 outside; no anti-aliasing.
QImage rounded_rect_mask(int width, int height, int radius);
QImage ellipse_mask(int width, int height);
// Fills the rounded rectangle rect (QRect corners are inclusive) with colour;
// on a Grayscale8 image the red channel is the grey value.
void fill_rounded_rect(QImage& image, const QRect& rect, int radius, Rgb colour);
// Outline of the rounded rectangle, width pixels wide, drawn inward.
void draw_rounded_rect_outline(QImage& image, const QRect& rect, int radius, int width, Rgb colour);
// One-pixel outlines of the same radius, the k-th inset by k and drawn in
// colours[k]: the same as drawing them one after the other.
void draw_nested_outlines(QImage& image, const QRect& rect, int radius, std::span<const Rgb> colours);
// Source-over of a filled ellipse inscribed in rect (corners inclusive).
void fill_ellipse_over(QImage& image, const QRect& rect, Rgba colour);
// Cuts image to the disc inscribed in it; outside becomes transparent.
QImage circular_crop(const QImage& image);

QByteArray encode_jpeg(const QImage& image, int quality = IMAGE_QUALITY);
QByteArray encode_png(const QImage& image);
// Through write_file_atomically; error receives the reason.
bool save_jpeg(const QImage& image, const std::filesystem::path& file, std::string* error = nullptr);
bool save_png(const QImage& image, const std::filesystem::path& file, std::string* error = nullptr);

// Whether the bytes begin like a known raster format (JPEG, PNG, GIF, WebP,
// BMP, TIFF, ICO, AVIF/HEIF); says nothing about whether they decode.
bool looks_like_image(std::string_view bytes);
// Pictures larger than this are refused before any pixel is decoded.
inline constexpr std::int64_t MAX_DECODED_PIXELS = 25'000'000;

// The whole picture, or nothing with the reason: more than max_pixels, a
// body that does not decode, or a JPEG cut short or damaged (which a lenient
// decoder would fill with grey) are all refused.
std::optional<QImage> decode_image(std::string_view bytes, std::string* error = nullptr,
                                   std::int64_t max_pixels = MAX_DECODED_PIXELS);
std::optional<QImage> load_image(const std::filesystem::path& file, std::string* error = nullptr,
                                 std::int64_t max_pixels = MAX_DECODED_PIXELS);

}  // namespace vidorel::imaging
