#pragma once

// Persian captions on images: FriBidi shapes the letters into presentation
// forms and reorders the line (the display form); FreeType gives coverage,
// advances and kerning; the drawing itself is ours, left to right, with no
// shaping of its own. Combining marks take no advance and sit over or under
// the letter before them in visual order; a presentation form the font lacks
// is drawn from forms it has, and a character it lacks altogether from a
// system font that has it, so no letter is lost.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/raster.h"

namespace vidorel::imaging {

inline constexpr std::string_view PREFERRED_FONT = "fonts/BYekan+ Bold.ttf";
inline constexpr std::string_view BUNDLED_FONT = "fonts/Vazirmatn-Bold.ttf";
// The size of the fall-back font, whatever size was asked for.
inline constexpr int DEFAULT_FONT_SIZE = 11;

// A line's coverage: box is where it lies relative to the drawing position
// (the top of the line), coverage holds box.width() × box.height() values.
struct TextMask {
  QRect box;
  std::vector<std::uint8_t> coverage;
  bool empty() const { return box.isEmpty(); }
};

// One glyph as laid out: ink is relative to the drawing position (the top of
// the line) and empty for a glyph without ink; source indexes the display text.
struct PlacedGlyph {
  std::uint32_t glyph_id = 0;
  std::size_t source = 0;
  QRect ink;
  bool mark = false;
  std::uint8_t face = 0;  // 0: the font itself, else a system font drawing what it lacks
};

// One font at one pixel size, used on the thread that loaded it. load keeps
// each thread's fonts, glyphs included, for the next drawing on that thread;
// the file itself is read once per process. Characters
// the font lacks come from system fonts at the same pixel size, on the same
// baseline, in measuring and drawing alike.
class Font {
 public:
  enum class Fallback { system_fonts, none };

  // The preferred font from the resource folder, else the bundled one, else
  // the default font (a system sans at DEFAULT_FONT_SIZE), else a font that
  // draws nothing. Nothing is reported.
  static Font load(int size_px);
  static Font from_file(const std::filesystem::path& file, int size_px,
                        Fallback fallback = Fallback::system_fonts);

  bool valid() const;
  int size() const;
  const std::filesystem::path& file() const;

  double width(std::u32string_view text) const;  // advances and kerning, in pixels
  TextMask render(std::u32string_view text) const;
  std::vector<PlacedGlyph> layout(std::u32string_view text) const;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

// The fonts of one drawing at the sizes it asks for, each loaded once.
class FontSizes {
 public:
  const Font& at(int size_px);

 private:
  std::map<int, Font> fonts_;
};

// Shaped into presentation forms and in visual order (direction from the
// first strong character, left to right when there is none); the U+FEFF that
// a lam-alef ligature leaves behind is dropped.
enum class Direction { automatic, left_to_right, right_to_left };
std::u32string display_form(std::string_view text, Direction paragraph = Direction::automatic);

// The direction display_form takes for text on its own: its first strong
// character's, left to right when it has none. The lines of a wrapped text
// keep the whole text's direction.
Direction paragraph_direction(std::string_view text);

// The text, trimmed, with "…" after its last character in reading order.
std::string with_ellipsis(std::string_view text);

// Width of the unshaped logical text, as the line breaker measures words.
double text_width(std::string_view text, const Font& font);
double text_width(std::u32string_view display, const Font& font);

// Breaks logical text at white space into lines no wider than max_width where
// words allow; a word wider than that stays alone on its line.
std::vector<std::string> wrap_text(std::string_view text, const Font& font, double max_width);

// Coverage × alpha blended towards colour. position is the top of the line.
void draw_mask(QImage& canvas, const TextMask& mask, QPoint position, Rgb colour, std::uint8_t alpha = 255);
void draw_text(QImage& canvas, std::u32string_view display, QPoint position, const Font& font, Rgb colour);

// Where a shadow layer is blurred: only the part the shadow can reach (the
// text box moved by the offset and grown by three standard deviations plus
// one pixel), or a layer the size of the canvas. Both give the same picture.
enum class ShadowLayer { reachable_region, whole_canvas };

QImage& draw_text_with_soft_shadow(QImage& canvas, std::u32string_view display, QPoint position,
                                   const Font& font, Rgb text_colour = {255, 255, 255},
                                   Rgba shadow_colour = {0, 0, 0, 90}, QPoint offset = {1, 1},
                                   double blur_radius = 2, ShadowLayer layer = ShadowLayer::reachable_region);

// Black at the eight neighbouring positions, then the accent at the same
// eight, then the fill at the position: a one-pixel accent rim.
void draw_outlined_caption(QImage& canvas, std::u32string_view display, QPoint position, const Font& font,
                           Rgb accent, Rgb fill);

}  // namespace vidorel::imaging
