/*
 * Turns a poster into a folder-shaped icon and makes a folder show it.
 * create_folder_icon_from_poster finds or draws the mask, cuts the poster to that shape, adds the
 * title and the dub/sub flag and writes the ICO file. set_folder_icon then needs that icon to lie
 * in the folder already: it writes desktop.ini beside it, hides both files, marks the folder and
 * announces the change. Both report failure by logging and returning false, while the mask helpers
 * throw and leave the catching to their caller.
 */
#include "imaging/folder_icon.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <system_error>

#include "common/atomic_file.h"
#include "common/log.h"
#include "common/paths.h"
#include "common/resources.h"
#include "common/text.h"
#include "imaging/ico_writer.h"
#include "imaging/persian_text.h"
#include "imaging/raster.h"
#include "platform/platform.h"

namespace vidorel::imaging {
namespace {

constexpr size_t TITLE_CHARACTERS = 18;

// Glyph coverage moves every channel, alpha included, towards the ink: on a
// transparent pixel the ink's colour shows at once, at the ink's alpha × coverage.
void draw_mask_replacing(QImage& image, const TextMask& mask, QPoint position, Rgba ink) {
  if (mask.empty()) return;
  // The box is relative to the text's position; clipping it here keeps both the scan line and the
  // coverage index in range when text runs off the image.
  const QRect target = mask.box.translated(position).intersected(image.rect());
  const int ox = position.x() + mask.box.left(), oy = position.y() + mask.box.top();
  for (int y = target.top(); y <= target.bottom(); ++y) {
    const std::uint8_t* cov = &mask.coverage[static_cast<size_t>(y - oy) * mask.box.width()];
    auto* p = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = target.left(); x <= target.right(); ++x) {
      const int c = cov[x - ox];
      if (c == 0) continue;
      const QRgb d = p[x];
      auto towards = [c](int from, int to) {
        // The added 127 takes the sign of the step because integer division truncates towards
        // zero, so steps up and down both round to nearest. Coverage 255 lands exactly on the
        // ink's value.
        return from + ((to - from) * c + (to >= from ? 127 : -127)) / 255;
      };
      // The hidden colour of a transparent pixel must not bleed into the edge of a glyph. Shadow
      // ink of alpha 180 at coverage 128 gives alpha 90.
      if (qAlpha(d) == 0) {
        p[x] = qRgba(ink.r, ink.g, ink.b, (ink.a * c + 127) / 255);
      } else {
        // Alpha is replaced too, so the full shadow takes an opaque pixel down to alpha 180
        // instead of just darkening it.
        p[x] = qRgba(towards(qRed(d), ink.r), towards(qGreen(d), ink.g), towards(qBlue(d), ink.b),
                     towards(qAlpha(d), ink.a));
      }
    }
  }
}

// Counts code points rather than bytes, so a cut never splits a Persian letter's UTF-8 sequence.
std::u32string first_characters(const std::string& text, size_t count) {
  std::u32string all = common::utf8_to_u32(text);
  if (all.size() > count) all.resize(count);
  return all;
}

}  // namespace

QImage folder_mask_image(QSize size) {
  const int w = size.width(), h = size.height();
  if (w <= 0 || h <= 0) throw std::invalid_argument("empty mask size");
  QImage mask(w, h, QImage::Format_Grayscale8);
  mask.fill(0);
  const Rgb white{255, 255, 255};
  // The body starts at 18 % of the height and the tab below ends at 22 %, so the two overlap and
  // leave no gap. At 256 × 256 the body begins at y = 46 and the tab covers x 20 to 160, down to y
  // = 56.
  fill_rounded_rect(mask, QRect(QPoint(0, static_cast<int>(0.18 * h)), QPoint(w, h)),
                    static_cast<int>(0.12 * h), white);
  const int tab_x = static_cast<int>(0.08 * w);
  fill_rounded_rect(
      mask, QRect(QPoint(tab_x, 0), QPoint(tab_x + static_cast<int>(0.55 * w), static_cast<int>(0.22 * h))),
      static_cast<int>(0.08 * h), white);
  return mask;
}

void create_folder_mask_png(const std::filesystem::path& mask_path, QSize size) {
  std::error_code ec;
  // An existing file is kept whatever its size or content, so the size argument matters only on
  // first creation.
  if (std::filesystem::exists(mask_path, ec)) return;
  std::string error;
  if (!save_png(folder_mask_image(size), mask_path, &error)) throw std::runtime_error(error);
}

// The error text is filled only when writing the icon fails; other failures are just logged.
bool create_folder_icon_from_poster(const std::filesystem::path& poster_path,
                                    const std::filesystem::path& icon_path,
                                    const std::filesystem::path& mask_path,
                                    const std::optional<std::string>& title_text, std::string_view dub_sub,
                                    std::string* error) {
  std::error_code ec;
  if (!std::filesystem::exists(poster_path, ec)) {
    common::log_error("پوستر برای ساخت آیکن یافت نشد: " + common::path_utf8(poster_path));
    return false;
  }
  try {
    // The shipped mask, or one at a path the caller chose; without either the
    // shape is drawn here, never written to whatever folder the program runs in.
    std::filesystem::path chosen = common::resource_dir() / mask_path;
    // Joining an absolute mask_path onto the resource folder yields mask_path itself, so this
    // fallback matters only for relative ones.
    if (!std::filesystem::exists(chosen, ec)) chosen = mask_path;
    if (!std::filesystem::exists(chosen, ec) && chosen.is_absolute()) create_folder_mask_png(chosen);

    std::string reason;
    auto poster = load_image(poster_path, &reason);
    if (!poster) throw std::runtime_error(reason);
    QImage mask;
    if (std::filesystem::exists(chosen, ec)) {
      auto mask_image = load_image(chosen, &reason);
      if (!mask_image) throw std::runtime_error(reason);
      mask = mask_image->convertToFormat(QImage::Format_Grayscale8);
    } else {
      mask = folder_mask_image();
    }
    // The mask's size sets the working size: the poster is resized to it whatever its own
    // proportions, and the measures below are fractions of it.
    const int w = mask.width(), h = mask.height();

    QImage icon(w, h, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    paste_with_mask(icon, resize_lanczos(to_rgba(*poster), w, h), {0, 0}, mask);
    // The title and flag write straight, non-premultiplied colours, so the conversion has to come
    // before them.
    icon = icon.convertToFormat(QImage::Format_ARGB32);

    if (title_text && !title_text->empty()) {
      const Font font = Font::load(38);
      const auto text = first_characters(*title_text, TITLE_CHARACTERS);
      const TextMask rendered = font.render(text);
      // The 0.55 and 0.08 repeat the tab's proportions in folder_mask_image and must change
      // together with them. With w = 256, a title 100 pixels wide starts at 20 + (140 - 100) / 2 =
      // 40.
      const int tab_width = static_cast<int>(0.55 * w);
      const int x =
          static_cast<int>(0.08 * w) + static_cast<int>(std::floor((tab_width - font.width(text)) / 2));
      const int y = static_cast<int>(0.04 * h);
      // The shadow goes first so that the white glyphs replace it where the two overlap.
      draw_mask_replacing(icon, rendered, {x + 2, y + 2}, {0, 0, 0, 180});
      draw_mask_replacing(icon, rendered, {x, y}, {255, 255, 255, 255});
    }

    if (dub_sub == "dub" || dub_sub == "sub") {
      const QRgb flag = dub_sub == "dub" ? qRgba(255, 204, 0, 255) : qRgba(220, 40, 40, 255);
      // Both legs come from the width, so they stay equal on a mask that is not square. For w =
      // 256 they are 81: row 0 is filled to x = 81, row 81 only at x = 0. Any dub_sub other than
      // the two leaves the corner alone.
      const int lx = static_cast<int>(0.32 * w), ly = static_cast<int>(0.32 * w);
      for (int y = 0; y <= std::min(ly, h - 1); ++y) {
        auto* p = reinterpret_cast<QRgb*>(icon.scanLine(y));
        // The triangle (0, 0), (lx, 0), (0, ly), edges included.
        const int right = static_cast<int>(std::floor(lx * (1.0 - static_cast<double>(y) / std::max(ly, 1))));
        // Pixels are overwritten outright, so the flag also fills the transparent corner outside
        // the folder shape and covers any title beneath it.
        for (int x = 0; x <= std::min(right, w - 1); ++x) p[x] = flag;
      }
    }

    const QByteArray encoded = encode_ico(resize_lanczos(icon, 256, 256));
    if (encoded.isEmpty()) throw std::runtime_error("the icon could not be encoded");
    if (!common::write_file_atomically(icon_path, std::string_view(encoded.constData(), encoded.size()),
                                       &reason)) {
      if (error) *error = reason;
      throw std::runtime_error(reason);
    }
    return true;
  } catch (const std::exception& e) {
    common::log_error(std::string("خطا در ساخت آیکون پوشه: ") + e.what());
    return false;
  }
}

// The index 0 picks the first icon in the file.
std::string desktop_ini_text(std::string_view icon_filename) {
  return "[.ShellClassInfo]\r\nIconResource=" + std::string(icon_filename) + ",0\r\nConfirmFileOp=0\r\n";
}

bool set_folder_icon(const std::filesystem::path& folder_path, std::string_view icon_filename,
                     std::string* error) {
  const auto icon = folder_path / common::utf8_path(icon_filename);
  std::error_code ec;
  // Checked before anything is written, so a missing icon leaves the folder untouched and the
  // error text unset.
  if (!std::filesystem::is_regular_file(icon, ec)) {
    common::log_error("فایل آیکن برای پوشه پیدا نشد: " + common::path_utf8(icon));
    return false;
  }
  try {
    const auto ini = folder_path / "desktop.ini";
    std::string reason;
    if (!common::write_file_atomically(ini, desktop_ini_text(icon_filename), &reason))
      throw std::runtime_error(reason);
    if (!platform::hide_file(ini)) throw std::runtime_error("cannot hide " + common::path_utf8(ini));
    if (!platform::hide_file(icon)) throw std::runtime_error("cannot hide " + common::path_utf8(icon));
    if (!platform::mark_folder_customised(folder_path, icon))
      throw std::runtime_error("cannot mark " + common::path_utf8(folder_path));
    // Comes last, so that the shell is told only once the files and the folder's mark are in
    // place. A failure before this point undoes nothing: a desktop.ini already written stays.
    platform::notify_folder_changed(folder_path);
    return true;
  } catch (const std::exception& e) {
    // Every step from here on changes the folder; a missing icon was no change.
    if (error) *error = e.what();
    common::log_error(std::string("خطا در تنظیم آیکون پوشه: ") + e.what());
    return false;
  }
}

}  // namespace vidorel::imaging
