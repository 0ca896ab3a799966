/*
 * Puts a logo, its captions and the neon frame on a poster. add_logo_and_text works on a copy of
 * the image: it settles the corner, lays the logo, draws the captions below it in randomly picked
 * accent colours and hands the canvas to add_neon_border, which builds the larger image and has
 * paint_neon_frame draw the band. Both functions that return an image catch standard exceptions,
 * log them and give back a copy of their input, so a caller gets an undecorated picture rather
 * than an error. The colour picks share one generator behind a mutex.
 */
#include "imaging/decorations.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <random>
#include <stdexcept>
#include <system_error>

#include "common/install_config.h"
#include "common/log.h"
#include "common/resources.h"
#include "imaging/persian_text.h"

namespace vidorel::imaging {
namespace {

// Guards the generator's state, which every pick changes; the language makes only the static's
// construction thread-safe.
std::mutex accent_mutex;
std::mt19937& accent_generator() {
  static std::mt19937 generator{std::random_device{}()};
  return generator;
}

// Reordering or resizing a palette changes the colours a given seed yields.
constexpr Rgb SITE_ACCENTS[] = {
    {150, 200, 255}, {200, 150, 255}, {150, 255, 150}, {255, 255, 150}, {255, 180, 200}};
constexpr Rgb SYSTEM_ACCENTS[] = {
    {255, 180, 180}, {255, 200, 150}, {255, 220, 150}, {255, 150, 150}, {255, 180, 150}};

// All four edges are inclusive and clipped to the image. Pixels are written as whole QRgb values,
// so the image needs a 32-bit format.
void fill_rect(QImage& image, int x0, int y0, int x1, int y1, QRgb colour) {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, image.width() - 1);
  y1 = std::min(y1, image.height() - 1);
  for (int y = y0; y <= y1; ++y) {
    auto* p = reinterpret_cast<QRgb*>(image.scanLine(y));
    std::fill(p + x0, p + x1 + 1, colour);
  }
}

}  // namespace

// The palette must hold at least one colour, since size() - 1 wraps round for an empty one.
Rgb pick_accent(std::span<const Rgb> palette) {
  std::lock_guard lock(accent_mutex);
  std::uniform_int_distribution<size_t> pick(0, palette.size() - 1);
  return palette[pick(accent_generator())];
}

void seed_accent_colours(std::uint32_t seed) {
  std::lock_guard lock(accent_mutex);
  accent_generator().seed(seed);
}

std::optional<std::string> publisher_caption() {
  std::string host = common::install_config().publisher_site_host();
  if (host.empty()) return std::nullopt;
  return host;
}

std::filesystem::path logo_file() { return common::resource_path("i.png"); }

// The band overlaps the image, so it has to be painted after the paste. With b = 8 the image
// starts at row 8 but rows 0 to 9 are filled, hiding its first two rows; at the bottom and right
// one line is hidden.
void paint_neon_frame(QImage& canvas, int b, Rgb neon_color) {
  const int w = canvas.width(), h = canvas.height();
  const QRgb c = to_qrgb(neon_color);
  fill_rect(canvas, 0, 0, w - 1, b + 1, c);          // top b + 2 rows
  fill_rect(canvas, 0, h - b - 1, w - 1, h - 1, c);  // bottom b + 1 rows
  fill_rect(canvas, 0, 0, b + 1, h - 1, c);          // left b + 2 columns
  fill_rect(canvas, w - b - 1, 0, w - 1, h - 1, c);  // right b + 1 columns
  fill_rect(canvas, 0, 0, 2 * b, 2 * b, c);
  fill_rect(canvas, w - 2 * b, 0, w - 1, 2 * b, c);
  fill_rect(canvas, 0, h - 2 * b, 2 * b, h - 1, c);
  fill_rect(canvas, w - 2 * b, h - 2 * b, w - 1, h - 1, c);
}

QImage add_neon_border(const QImage& image, int border_width, Rgb neon_color) {
  try {
    if (image.isNull()) throw std::invalid_argument("empty image");
    if (border_width < 0) throw std::invalid_argument("negative border width");
    const int b = border_width;
    const int w = image.width() + 2 * b, h = image.height() + 2 * b;
    QImage canvas(w, h, QImage::Format_RGB32);
    if (canvas.isNull()) throw std::runtime_error("out of memory");
    paste(canvas, image, {b, b});
    paint_neon_frame(canvas, b, neon_color);
    return canvas;
  } catch (const std::exception& e) {
    common::log_error(std::string("خطا در اضافه کردن حاشیه نئونی: ") + e.what());
    return image.copy();
  }
}

QImage add_logo_and_text(const QImage& image, const std::optional<std::filesystem::path>& logo_path,
                         const std::optional<std::string>& logo_text, std::string_view position, QSize size) {
  try {
    if (image.isNull()) throw std::invalid_argument("empty image");
    QImage canvas = to_rgb(image).copy();
    const Font site_font = Font::load(13), system_font = Font::load(12);
    const int W = canvas.width(), H = canvas.height(), w = size.width(), h = size.height();
    // These values are the top-left corner, which any position not named below keeps.
    int x = 10, y = 10;
    if (position == "top-right") {
      x = W - w - 10;
    } else if (position == "bottom-right") {
      x = W - w - 10;
      y = H - h - 10;
    } else if (position == "bottom-left") {
      y = H - h - 10;
    }

    std::error_code ec;
    if (logo_path && std::filesystem::exists(*logo_path, ec)) {
      std::string error;
      auto logo = load_image(*logo_path, &error);
      // A logo that fails to load costs only itself: its place stays empty and the captions are
      // still drawn.
      if (!logo) {
        common::log_debug("خطا در اضافه کردن لوگوی تصویری: " + error);
      } else {
        const QImage scaled = resize_lanczos(*logo, w, h);
        if (scaled.hasAlphaChannel())
          paste_over(canvas, scaled, {x, y});
        else
          paste(canvas, scaled, {x, y});
      }
    }

    // With a 60-pixel logo at the top, the site caption starts at y = 72 and the system caption at
    // 90, or at 72 when there is no site caption.
    int caption_y = y + h + 2;
    if (logo_text && !logo_text->empty()) {
      const auto text = display_form(*logo_text);
      // A caption wider than the logo gets a negative offset: 80 pixels under a 60-pixel logo
      // start 10 pixels to its left.
      const int tx = x + static_cast<int>(std::floor((w - site_font.width(text)) / 2));
      draw_outlined_caption(canvas, text, {tx, caption_y}, site_font, pick_accent(SITE_ACCENTS),
                            {255, 255, 255});
      caption_y += 18;
    }
    const auto system = display_form(SYSTEM_CAPTION);
    const int sx = x + static_cast<int>(std::floor((w - system_font.width(system)) / 2));
    draw_outlined_caption(canvas, system, {sx, caption_y}, system_font, pick_accent(SYSTEM_ACCENTS),
                          {255, 180, 180});
    return add_neon_border(canvas);
  } catch (const std::exception& e) {
    common::log_debug(std::string("خطا در اضافه کردن لوگو: ") + e.what());
    return image.copy();
  }
}

}  // namespace vidorel::imaging
