/*
 * Turns UTF-8 text into glyphs and blends them onto images, right-to-left scripts included.
 * display_form puts the text in visual order with Arabic letters in their presentation forms; Font
 * then maps each character to one or more glyphs, from the font itself or a system font, and
 * places them along one baseline. Measuring, placing and rendering share a single layout routine,
 * so their results agree. The drawing functions expect text that has already been through
 * display_form. Copies of a Font share glyph caches that have no lock, so they must stay on one
 * thread.
 */
#include "imaging/persian_text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <fribidi.h>

#include <QChar>
#include <QString>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <optional>
#include <system_error>
#include <unordered_map>

#include "common/resources.h"
#include "common/text.h"
#include "imaging/font_cache.h"
#include "imaging/font_fallback.h"
#include "imaging/simd_kernels.h"

namespace vidorel::imaging {
namespace {

// A rendered glyph: width × height coverage bytes without row padding. left and top are FreeType's
// bearings, top counted upwards from the baseline. An advance of 64 is one pixel.
struct Glyph {
  int advance = 0;  // 26.6
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<std::uint8_t> bitmap;
};

// Joiners, marks and controls that have no ink and must not show as a box.
bool is_invisible(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c < 0xA0) || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2069) || c == 0xFEFF || c == 0x061C ||
         c == 0xAD;
}

bool is_mark(char32_t c) {
  // No combining mark lies below U+0300, so Latin text skips the category lookup.
  if (c < 0x300) return false;
  const auto category = QChar::category(c);
  // Spacing marks are left out on purpose of the test: they count as letters and take their own
  // advance.
  return category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing;
}

// Kasra and kasratan have their own combining classes but hang below, as do
// the classes attached or placed below the base.
bool is_below_mark(char32_t c) {
  if (c == 0x064D || c == 0x0650) return true;
  const int ccc = QChar::combiningClass(c);
  return ccc == 202 || ccc == 218 || ccc == 220 || ccc == 222;
}

// The values fill the two low bits of the key in presentation_forms, so they must stay within 0 to
// 3.
enum class Position : std::uint8_t { isolated, initial, medial, final };

std::u32string decomposition(char32_t c) {
  const QString d = QChar::decomposition(c);
  std::u32string out;
  // Going through UCS-4 makes a surrogate pair one character, so the length counts characters and
  // not UTF-16 units.
  for (char32_t u : d.toUcs4()) out.push_back(u);
  return out;
}

std::optional<Position> form_position(char32_t c) {
  switch (QChar::decompositionTag(c)) {
    case QChar::Isolated:
      return Position::isolated;
    case QChar::Initial:
      return Position::initial;
    case QChar::Medial:
      return Position::medial;
    case QChar::Final:
      return Position::final;
    default:
      return std::nullopt;
  }
}

// Letter and position → its presentation form, from the compatibility
// decompositions of the presentation-form blocks.
const std::unordered_map<std::uint32_t, char32_t>& presentation_forms() {
  static const auto table = [] {
    std::unordered_map<std::uint32_t, char32_t> forms;
    auto scan = [&](char32_t from, char32_t to) {
      for (char32_t c = from; c <= to; ++c) {
        const auto position = form_position(c);
        if (!position) continue;
        const std::u32string d = decomposition(c);
        // Ligatures decompose to several characters and are left out. The key is the letter
        // shifted by two bits plus the position: beh U+0628, initial, gives 0x18A0 | 1 = 0x18A1
        // and leads to U+FE91. When two forms share a key, emplace keeps the one scanned first.
        if (d.size() == 1)
          forms.emplace(static_cast<std::uint32_t>(d[0]) << 2 | static_cast<int>(*position), c);
      }
    };
    scan(0xFB50, 0xFDFF);
    scan(0xFE70, 0xFEFF);
    return forms;
  }();
  return table;
}

// Gives 0 when there is no such form; Impl::index turns that into glyph 0, so callers need no
// check of their own.
char32_t presentation_form(char32_t letter, Position position) {
  const auto& forms = presentation_forms();
  const auto it = forms.find(static_cast<std::uint32_t>(letter) << 2 | static_cast<int>(position));
  return it == forms.end() ? 0 : it->second;
}

std::filesystem::path default_font_file() {
  std::error_code ec;
  for (const char* candidate : {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                                "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                "C:/Windows/Fonts/arialbd.ttf", "C:/Windows/Fonts/arial.ttf"}) {
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
  }
  return {};
}

// What one character of the display text is drawn with: usually one glyph,
// more where a missing form is built from a letter and its marks.
struct Part {
  enum Kind : std::uint8_t { base, above, below };
  // Glyph 0 is the font's .notdef and stands for "not found" during the search.
  FT_UInt glyph = 0;
  Kind kind = base;
  // An index into Impl::faces; its one byte is why open_face limits the number of faces.
  std::uint8_t face = 0;
};

struct Cluster {
  std::array<Part, 4> parts{};
  std::uint8_t count = 0;

  void add(FT_UInt glyph, Part::Kind kind, std::uint8_t face) {
    // A cluster holds four parts; a fifth or later one is dropped.
    if (count < parts.size()) parts[count++] = {glyph, kind, face};
  }
  void append(const Cluster& other) {
    for (std::uint8_t k = 0; k < other.count; ++k) {
      const Part& p = other.parts[k];
      add(p.glyph, p.kind, p.face);
    }
  }
  // An empty cluster is not drawable either, which is how a failed resolve sends cluster on to the
  // next source.
  bool drawable() const {
    return count > 0 &&
           std::all_of(parts.begin(), parts.begin() + count, [](Part p) { return p.glyph != 0; });
  }
};

Part::Kind kind_of(char32_t c) {
  if (!is_mark(c)) return Part::base;
  return is_below_mark(c) ? Part::below : Part::above;
}

}  // namespace

struct Font::Impl {
  // faces[0] is the font itself; system fall-backs follow as characters it
  // lacks are met, each opened once per font.
  struct Face {
    FT_Face face = nullptr;
    bool kerning = false;
    FontFace where;
  };

  FT_Library library = nullptr;
  std::vector<Face> faces;
  int size = 0;
  int ascender = 0;
  int mark_gap = 1;
  bool system_fallback = true;
  std::filesystem::path file;
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;  // the face reads from these until it is done
  std::unordered_map<char32_t, Cluster> clusters;
  // layout and render hold references to entries of these maps while further lookups add more.
  // That works because an unordered_map leaves its elements in place when it grows; a container
  // that moves them would break both.
  std::unordered_map<std::uint64_t, Glyph> glyphs;

  ~Impl() {
    // Faces go before the library that owns them. The font bytes are a member and so are released
    // after this body, when no face reads them any more. Entries that failed to open hold a null
    // face, for which FT_Done_Face just returns an error.
    for (const Face& f : faces) FT_Done_Face(f.face);
    if (library) FT_Done_FreeType(library);
  }

  FT_UInt index(std::uint8_t f, char32_t c) const { return c ? FT_Get_Char_Index(faces[f].face, c) : 0; }

  // Tries the font itself, then the system fonts, then settles for .notdef. The outcome is kept
  // whichever it is, so a character looks the same for the life of the font and a failed search is
  // not repeated.
  const Cluster& cluster(char32_t c) {
    auto it = clusters.find(c);
    if (it != clusters.end()) return it->second;
    Cluster found = resolve(0, c, 0);
    if (!found.drawable()) found = from_system_font(c);
    if (!found.drawable()) {
      found = {};
      found.add(index(0, c), kind_of(c), 0);  // .notdef, as for any character no font has
    }
    return clusters.emplace(c, found).first->second;
  }

  // The character from the system font that has it, or, for a presentation
  // form no font has, from the one that has its letter.
  Cluster from_system_font(char32_t c) {
    if (!system_fallback) return {};
    // The characters to ask a system font for: c, then the first character of each further
    // decomposition. For U+FE91 the list is U+FE91, U+0628.
    std::u32string wanted{c};
    for (char32_t d = c; QChar::decompositionTag(d) != QChar::NoDecomposition;) {
      const std::u32string parts = decomposition(d);
      // A decomposition that begins with the character itself would keep the loop going for ever.
      if (parts.empty() || parts[0] == d) break;
      d = parts[0];
      wanted.push_back(d);
    }
    for (char32_t w : wanted) {
      const auto where = fallback_face(w);
      if (!where) continue;
      const int f = open_face(*where);
      if (f < 0) continue;
      // The face was found for w but is asked for c, so a font that has just the plain letter
      // still goes through the search for the right form.
      Cluster found = resolve(static_cast<std::uint8_t>(f), c, 0);
      if (found.drawable()) return found;
    }
    return {};
  }

  int open_face(const FontFace& where) {
    // The search starts at 1, since entry 0 is the font itself. An entry with a null face is an
    // earlier failure and answers -1 at once.
    for (size_t f = 1; f < faces.size(); ++f)
      if (faces[f].where == where) return faces[f].face ? static_cast<int>(f) : -1;
    // With 256 faces held, the next index would not fit the byte in Part::face.
    if (faces.size() > 255) return -1;
    Face opened;
    opened.where = where;
    try {
      // System font folders have plain names; FreeType maps the file itself.
      const std::string name = where.file.string();
      // The fall-back gets the main font's pixel size, so its glyphs match in scale on the shared
      // baseline. Converting the path to a narrow name can throw, which counts as a face that
      // failed.
      if (FT_New_Face(library, name.c_str(), where.index, &opened.face) != 0 ||
          FT_Set_Pixel_Sizes(opened.face, 0, static_cast<FT_UInt>(std::max(size, 1))) != 0) {
        if (opened.face) FT_Done_Face(opened.face);
        opened.face = nullptr;
      }
    } catch (const std::exception&) {
      opened.face = nullptr;
    }
    if (opened.face) opened.kerning = FT_HAS_KERNING(opened.face) != 0;
    faces.push_back(opened);  // a face that failed stays, so it is not tried again
    return opened.face ? static_cast<int>(faces.size() - 1) : -1;
  }

  // The character itself, else what its decomposition gives.
  Cluster resolve(std::uint8_t f, char32_t c, int depth) {
    Cluster out;
    if (const FT_UInt gi = index(f, c)) {
      out.add(gi, kind_of(c), f);
      return out;
    }
    // resolve, letter and composed call one another with depth rising on the way; past 3 the
    // search ends with an empty cluster.
    if (depth > 3) return out;
    if (const auto position = form_position(c)) {
      // A ligature is drawn as its letters, each in its place in the word,
      // right to left; marks among them stay after their letter.
      const std::u32string parts = decomposition(c);
      std::vector<Cluster> letters;
      // The last part that is not a mark. A letter joins onwards while another letter follows, so
      // marks at the end must not count as one.
      size_t last_letter = 0;
      for (size_t k = 0; k < parts.size(); ++k)
        if (!is_mark(parts[k])) last_letter = k;
      for (size_t k = 0; k < parts.size(); ++k) {
        if (is_mark(parts[k]) && !letters.empty()) {
          letters.back().append(resolve(f, parts[k], depth + 1));
          continue;
        }
        // The first letter joins backwards just when the whole form does, and the last joins
        // onwards likewise; letters between them join on both sides. Isolated lam-alef U+FEFB
        // gives an initial lam and a final alef; its final form U+FEFC gives a medial lam and a
        // final alef.
        const bool joins_before =
            !letters.empty() || *position == Position::final || *position == Position::medial;
        const bool joins_after =
            k < last_letter || *position == Position::initial || *position == Position::medial;
        const Position own = joins_before ? (joins_after ? Position::medial : Position::final)
                                          : (joins_after ? Position::initial : Position::isolated);
        letters.push_back(letter(f, parts[k], own, depth + 1));
      }
      // The decomposition is in reading order but layout moves left to right, so the last letter
      // goes first. Whole clusters are reversed, not single parts, which keeps marks behind their
      // own letter.
      for (auto it = letters.rbegin(); it != letters.rend(); ++it) out.append(*it);
      return out;
    }
    if (QChar::decompositionTag(c) == QChar::Canonical)
      return composed(f, decomposition(c), Position::isolated, depth + 1);
    return out;
  }

  // A letter in a position: its presentation form, else the nominal letter
  // when that is the same shape, else the letter its decomposition starts
  // with plus the marks, else the nominal letter in whatever shape it has.
  Cluster letter(std::uint8_t f, char32_t c, Position position, int depth) {
    Cluster out;
    if (const FT_UInt gi = index(f, presentation_form(c, position))) {
      out.add(gi, Part::base, f);
      return out;
    }
    // The plain glyph is right for an isolated letter or one without forms. For others it would
    // show the isolated shape inside a word, so the decomposition is tried before it.
    if (position == Position::isolated || !is_letter_with_forms(c)) {
      if (const FT_UInt gi = index(f, c)) {
        out.add(gi, kind_of(c), f);
        return out;
      }
    }
    // For an initial U+0626 without a glyph of its own, this gives the initial form of yeh U+064A
    // plus the hamza mark U+0654.
    if (depth <= 3 && QChar::decompositionTag(c) == QChar::Canonical) {
      out = composed(f, decomposition(c), position, depth + 1);
      if (out.drawable()) return out;
      out = {};
    }
    if (const FT_UInt gi = index(f, c)) {
      out.add(gi, kind_of(c), f);
      return out;
    }
    return resolve(f, c, depth + 1);
  }

  // The first part takes the position; those after it are resolved as plain characters. A mark the
  // face cannot give adds no part, so the cluster may hold the letter alone.
  Cluster composed(std::uint8_t f, const std::u32string& parts, Position position, int depth) {
    Cluster out;
    if (parts.empty()) return out;
    out = letter(f, parts[0], position, depth);
    for (size_t k = 1; k < parts.size(); ++k) out.append(resolve(f, parts[k], depth));
    return out;
  }

  static bool is_letter_with_forms(char32_t c) {
    for (Position p : {Position::isolated, Position::initial, Position::medial, Position::final})
      if (presentation_form(c, p)) return true;
    return false;
  }

  const Glyph& glyph(const Part& part) {
    // Glyph numbers repeat from face to face, so the face goes in the upper 32 bits of the key.
    const std::uint64_t key = static_cast<std::uint64_t>(part.face) << 32 | part.glyph;
    auto it = glyphs.find(key);
    if (it != glyphs.end()) return it->second;
    Glyph g;
    const FT_Face face = faces[part.face].face;
    // A glyph that cannot be loaded or rendered is cached empty: no ink and no advance.
    if (FT_Load_Glyph(face, part.glyph, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) == 0 &&
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
      const FT_GlyphSlot slot = face->glyph;
      g.advance = static_cast<int>(slot->advance.x);
      g.left = slot->bitmap_left;
      g.top = slot->bitmap_top;
      g.width = static_cast<int>(slot->bitmap.width);
      g.height = static_cast<int>(slot->bitmap.rows);
      g.bitmap.resize(static_cast<size_t>(g.width) * g.height);
      // Rows are copied one by one because FreeType's rows may be padded (pitch) while the cached
      // bitmap is not.
      for (int y = 0; y < g.height; ++y)
        std::memcpy(&g.bitmap[static_cast<size_t>(y) * g.width], slot->bitmap.buffer + y * slot->bitmap.pitch,
                    g.width);
    }
    return glyphs.emplace(key, std::move(g)).first->second;
  }

  // Calls place(glyph, x, y, part, source index, is mark) for each glyph;
  // gives the advance in 26.6. A mark takes no advance: it is centred on the
  // ink of the base glyph before it, stacked above or below what is already
  // there. A mark with no base before it is drawn as a letter. Every face
  // shares the font's baseline; kerning applies within one face.
  template <typename Place>
  long layout(std::u32string_view text, Place&& place) {
    // The pen stays in 26.6 and is rounded just for placing, so rounding errors do not add up
    // along a line.
    long pen = 0;
    Part previous{};
    bool have_base = false;
    // y grows downwards from the line's top, so above shrinks and below grows as marks stack up.
    // Doubling the centre keeps its half pixel.
    int base_x2 = 0, above = 0, below = 0;  // base centre × 2, reach of its marks
    for (size_t i = 0; i < text.size(); ++i) {
      const char32_t c = text[i];
      // Skipping leaves previous as it was, so the letters on either side of a joiner are still
      // kerned.
      if (is_invisible(c)) continue;
      const Cluster& cl = cluster(c);
      for (std::uint8_t k = 0; k < cl.count; ++k) {
        const Part part = cl.parts[k];
        const Glyph& g = glyph(part);
        if (part.kind != Part::base && have_base) {
          // A base at x 10, 7 wide, has base_x2 = 27; a mark 4 wide then starts at (27 - 4) >> 1 =
          // 11.
          const int x = (base_x2 - g.width) >> 1;
          int y;
          if (part.kind == Part::above) {
            // With the ink's top at 20, a gap of 2 and a mark 5 high, y is 13, and the next mark
            // above starts from 13.
            y = above - mark_gap - g.height;
            above = y;
          } else {
            y = below + mark_gap;
            below = y + g.height;
          }
          place(g, x, y, part, i, true);
          continue;
        }
        // Glyph numbers mean something within their own face alone, hence the test for the same
        // face. Marks do not change previous, so two letters are kerned even with marks between
        // them.
        if (previous.glyph && part.glyph && previous.face == part.face && faces[part.face].kerning) {
          FT_Vector delta{};
          if (FT_Get_Kerning(faces[part.face].face, previous.glyph, part.glyph, FT_KERNING_DEFAULT, &delta) ==
              0)
            pen += delta.x;
        }
        // Rounds to the nearest pixel: a pen of 100 (about 1.56 px) gives 132 >> 6 = 2.
        const int pen_px = static_cast<int>((pen + 32) >> 6);
        const int x = pen_px + g.left, y = ascender - g.top;
        place(g, x, y, part, i, false);
        if (g.width > 0 && g.height > 0) {
          base_x2 = 2 * x + g.width;
          above = y;
          below = y + g.height;
        } else {
          // A base without ink, such as a space, is centred on its advance, and its marks stack
          // from the baseline.
          base_x2 = 2 * pen_px + static_cast<int>((g.advance + 32) >> 6);
          above = below = ascender;
        }
        have_base = true;
        pen += g.advance;
        previous = part;
      }
    }
    return pen;
  }
};
// Gives an invalid Font on any failure. The Impl is attached at the very end, so one left half
// made is destroyed here along with the handles it had opened.
Font Font::from_file(const std::filesystem::path& file, int size_px, Fallback fallback) {
  Font font;
  auto impl = std::make_shared<Impl>();
  impl->bytes = font_file_bytes(file);
  if (!impl->bytes || impl->bytes->empty() || FT_Init_FreeType(&impl->library) != 0) return font;
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(impl->library, impl->bytes->data(), static_cast<FT_Long>(impl->bytes->size()), 0,
                         &face) != 0)
    return font;
  // The face goes into the list before its size is set, so the destructor closes it if that fails.
  impl->faces.push_back({face, static_cast<bool>(FT_HAS_KERNING(face)), {file, 0}});
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::max(size_px, 1))) != 0) return font;
  impl->size = size_px;
  impl->ascender = static_cast<int>((face->size->metrics.ascender + 32) >> 6);
  // About a sixteenth of the size, at least one pixel: 40 px gives 48 / 16 = 3.
  impl->mark_gap = std::max(1, (size_px + 8) / 16);
  impl->system_fallback = fallback == Fallback::system_fonts;
  impl->file = file;
  font.impl_ = std::move(impl);
  return font;
}

Font Font::load(int size_px) {
  std::error_code ec;
  for (auto name : {PREFERRED_FONT, BUNDLED_FONT}) {
    const auto file = common::resource_path(name);
    if (!std::filesystem::is_regular_file(file, ec)) continue;
    // A file that exists but does not load as a font passes the turn to the next name.
    Font font = thread_font(file, size_px);
    if (font.valid()) return font;
  }
  // The last resort comes at DEFAULT_FONT_SIZE, not at size_px; size() tells the size really in
  // use.
  if (const auto fallback = default_font_file(); !fallback.empty())
    return thread_font(fallback, DEFAULT_FONT_SIZE);
  return Font();
}

const Font& FontSizes::at(int size_px) {
  auto it = fonts_.find(size_px);
  // Kept under the size asked for. An invalid font is kept as well, so this object does not try a
  // failed size again.
  if (it == fonts_.end()) it = fonts_.emplace(size_px, Font::load(size_px)).first;
  return it->second;
}

bool Font::valid() const { return impl_ != nullptr; }
int Font::size() const { return impl_ ? impl_->size : 0; }
const std::filesystem::path& Font::file() const {
  static const std::filesystem::path none;
  return impl_ ? impl_->file : none;
}

// The distance the pen travels, kerning included, and not the extent of the ink: trailing spaces
// count, and marks add nothing.
double Font::width(std::u32string_view text) const {
  if (!impl_) return 0.0;
  return impl_->layout(text, [](const Glyph&, int, int, const Part&, size_t, bool) {}) / 64.0;
}

std::vector<PlacedGlyph> Font::layout(std::u32string_view text) const {
  std::vector<PlacedGlyph> out;
  if (!impl_) return out;
  impl_->layout(text, [&](const Glyph& g, int x, int y, const Part& part, size_t source, bool mark) {
    // Glyphs without ink keep their entry, with an empty rectangle. Several entries share one
    // source index when a character is built from several parts.
    out.push_back({part.glyph, source, g.width > 0 && g.height > 0 ? QRect(x, y, g.width, g.height) : QRect(),
                   mark, part.face});
  });
  return out;
}

TextMask Font::render(std::u32string_view text) const {
  TextMask mask;
  if (!impl_) return mask;
  struct Placed {
    const Glyph* glyph;
    int x, y;
  };
  // The size of the mask is known only after every glyph is placed, and ink may reach left of or
  // above the origin, so placing and copying are two passes.
  std::vector<Placed> placed;
  QRect box;
  impl_->layout(text, [&](const Glyph& g, int x, int y, const Part&, size_t, bool) {
    if (g.width == 0 || g.height == 0) return;
    placed.push_back({&g, x, y});
    box = box.united(QRect(x, y, g.width, g.height));
  });
  // Text without ink, such as spaces alone, gives an empty mask, which the drawing functions skip.
  if (box.isEmpty()) return mask;
  mask.box = box;
  mask.coverage.assign(static_cast<size_t>(box.width()) * box.height(), 0);
  for (const auto& p : placed) {
    for (int y = 0; y < p.glyph->height; ++y) {
      const std::uint8_t* src = &p.glyph->bitmap[static_cast<size_t>(y) * p.glyph->width];
      std::uint8_t* dst =
          &mask.coverage[static_cast<size_t>(p.y - box.top() + y) * box.width() + (p.x - box.left())];
      // The larger value wins where glyphs overlap: 200 over 100 stays 200. Adding them would
      // darken the joins between letters.
      for (int x = 0; x < p.glyph->width; ++x) dst[x] = std::max(dst[x], src[x]);
    }
  }
  return mask;
}

// The first letter decides; digits, spaces and punctuation before it are passed over, and text
// without letters runs left to right. next_code_point moves pos on, which is what ends the loop.
Direction paragraph_direction(std::string_view text) {
  for (size_t pos = 0; pos < text.size();) {
    const FriBidiCharType type = fribidi_get_bidi_type(common::next_code_point(text, pos));
    if (FRIBIDI_IS_LETTER(type))
      return FRIBIDI_IS_RTL(type) ? Direction::right_to_left : Direction::left_to_right;
  }
  return Direction::left_to_right;
}

std::string with_ellipsis(std::string_view text) {
  std::string out = common::strip_white_space(text);
  // Left to right when the text ends in a left-to-right word, wherever the
  // paragraph runs; the mark keeps the ellipsis at that word's end.
  bool latin_end = false;
  const std::u32string chars = common::utf8_to_u32(out);
  for (auto it = chars.rbegin(); it != chars.rend(); ++it) {
    const FriBidiCharType type = fribidi_get_bidi_type(*it);
    // Digits and punctuation at the end are passed over, so "Film 2" is judged by its m.
    if (!FRIBIDI_IS_LETTER(type)) continue;
    latin_end = !FRIBIDI_IS_RTL(type);
    break;
  }
  // The ellipsis has no direction of its own and would follow the paragraph; U+200E after it holds
  // it to the left-to-right word. The mark itself is not drawn, since layout skips it.
  out += latin_end ? "\u2026\u200E" : "\u2026";
  return out;
}

std::u32string display_form(std::string_view text, Direction paragraph) {
  const std::u32string logical = common::utf8_to_u32(text);
  const auto n = static_cast<FriBidiStrIndex>(logical.size());
  if (n == 0) return {};
  std::vector<FriBidiChar> str(logical.begin(), logical.end());
  std::vector<FriBidiCharType> types(n);
  std::vector<FriBidiBracketType> brackets(n);
  std::vector<FriBidiLevel> levels(n);
  std::vector<FriBidiArabicProp> joining(n);
  fribidi_get_bidi_types(str.data(), n, types.data());
  fribidi_get_bracket_types(str.data(), n, types.data(), brackets.data());
  FriBidiParType direction = paragraph == Direction::right_to_left   ? FRIBIDI_PAR_RTL
                             : paragraph == Direction::left_to_right ? FRIBIDI_PAR_LTR
                                                                     : FRIBIDI_PAR_ON;
  // A result of 0 means FriBidi failed; the text then comes back in logical order and unshaped.
  if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &direction, levels.data()) == 0)
    return logical;
  // Joining and shaping look at a letter's neighbours in reading order, so they must come before
  // the reordering. Shaping replaces the letters in str by their presentation forms.
  fribidi_get_joining_types(str.data(), n, joining.data());
  fribidi_join_arabic(types.data(), n, levels.data(), joining.data());
  fribidi_shape(FRIBIDI_FLAGS_DEFAULT | FRIBIDI_FLAGS_ARABIC, levels.data(), n, joining.data(), str.data());
  // The whole text is reordered as one line, so long text has to be wrapped before it comes here.
  if (fribidi_reorder_line(FRIBIDI_FLAGS_DEFAULT | FRIBIDI_FLAGS_ARABIC, types.data(), n, 0, direction,
                           levels.data(), str.data(), nullptr) == 0)
    return logical;
  // Marks follow their base in visual order; those on the alef of a lam-alef
  // ligature follow the U+FEFF it leaves, so they move after the ligature.
  std::u32string visual;
  visual.reserve(str.size());
  for (size_t i = 0; i < str.size(); ++i) {
    if (str[i] != 0xFEFF) {
      visual.push_back(static_cast<char32_t>(str[i]));
      continue;
    }
    size_t end = i + 1;
    while (end < str.size() && is_mark(str[end])) ++end;
    // With no marks behind it, or nothing after those marks, the U+FEFF alone is dropped and the
    // loop goes on with the next character.
    if (end == i + 1 || end == str.size()) continue;
    // U+FEFF, U+064B, U+FEFB comes out as U+FEFB, U+064B.
    visual.push_back(static_cast<char32_t>(str[end]));
    visual.append(str.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                  str.begin() + static_cast<std::ptrdiff_t>(end));
    i = end;
  }
  // Shadda sits on the letter and the vowel over it, whatever order they came in.
  for (size_t i = 0; i < visual.size(); ++i) {
    if (visual[i] != 0x0651) continue;
    // Finds the start of the run of marks before the shadda, stopping at another shadda. The
    // rotation moves this one to the front, so U+064E, U+0651 becomes U+0651, U+064E and layout,
    // which stacks in order, puts the shadda nearest the letter.
    size_t first = i;
    while (first > 0 && is_mark(visual[first - 1]) && visual[first - 1] != 0x0651) --first;
    std::rotate(visual.begin() + static_cast<std::ptrdiff_t>(first),
                visual.begin() + static_cast<std::ptrdiff_t>(i),
                visual.begin() + static_cast<std::ptrdiff_t>(i) + 1);
  }
  return visual;
}

// Measures the characters as they come, without display_form. Joined letters can differ in width
// from plain ones, so use the other overload for the width as drawn.
double text_width(std::string_view text, const Font& font) { return font.width(common::utf8_to_u32(text)); }
double text_width(std::u32string_view display, const Font& font) { return font.width(display); }

std::vector<std::string> wrap_text(std::string_view text, const Font& font, double max_width) {
  const std::u32string all = common::utf8_to_u32(text);
  std::vector<std::u32string> words;
  std::u32string word;
  for (char32_t c : all) {
    if (common::is_unicode_space(c)) {
      if (!word.empty()) words.push_back(std::move(word));
      // A moved-from string has no promised content, so it is cleared before it takes the next
      // word.
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  if (!word.empty()) words.push_back(std::move(word));

  std::vector<std::string> lines;
  std::u32string line;
  double line_width = 0.0;
  for (const auto& w : words) {
    // Each word counts with a space after it, the last on a line too. At a limit of 100 and 40 per
    // word, two words make 80 and the third, at 120, starts a new line.
    const double width = font.width(w + U" ");
    // An empty line takes its word whatever the width, so a word wider than the limit stands
    // alone, uncut.
    if (!line.empty() && line_width + width > max_width) {
      lines.push_back(common::u32_to_utf8(line));
      line = w;
      line_width = width;
    } else {
      if (!line.empty()) line += U' ';
      line += w;
      line_width += width;
    }
  }
  if (!line.empty()) lines.push_back(common::u32_to_utf8(line));
  return lines;
}

// position is the text's origin; the mask's box lies relative to it and may start at negative
// coordinates. Ink outside the canvas is clipped. The canvas must have four bytes per pixel in the
// order blue, green, red, alpha.
void draw_mask(QImage& canvas, const TextMask& mask, QPoint position, Rgb colour, std::uint8_t alpha) {
  if (mask.empty()) return;
  const QRect target = mask.box.translated(position).intersected(canvas.rect());
  if (target.isEmpty()) return;
  const int ox = position.x() + mask.box.left(), oy = position.y() + mask.box.top();
  const std::uint8_t bytes[4] = {colour.b, colour.g, colour.r, 255};
  std::vector<std::uint8_t> scaled(alpha == 255 ? 0 : target.width());
  std::uint8_t* const bits = canvas.bits();
  const qsizetype stride = canvas.bytesPerLine();
  for (int y = target.top(); y <= target.bottom(); ++y) {
    const std::uint8_t* cov =
        &mask.coverage[static_cast<size_t>(y - oy) * mask.box.width() + (target.left() - ox)];
    if (alpha != 255) {
      // Rounded to the nearest value: coverage 200 at alpha 128 gives (25600 + 127) / 255 = 100.
      // At full alpha the mask's own rows are used without a copy.
      for (int x = 0; x < target.width(); ++x)
        scaled[x] = static_cast<std::uint8_t>((cov[x] * alpha + 127) / 255);
      cov = scaled.data();
    }
    kernels::blend_coverage(bits + y * stride + 4 * target.left(), cov, target.width(), bytes,
                            kernels::CoverageBlend::mix);
  }
}

void draw_text(QImage& canvas, std::u32string_view display, QPoint position, const Font& font, Rgb colour) {
  draw_mask(canvas, font.render(display), position, colour);
}

QImage& draw_text_with_soft_shadow(QImage& canvas, std::u32string_view display, QPoint position,
                                   const Font& font, Rgb text_colour, Rgba shadow_colour, QPoint offset,
                                   double blur_radius, ShadowLayer layer) {
  const TextMask mask = font.render(display);
  if (mask.empty()) return canvas;
  const QPoint at = position + offset;
  const int ox = at.x() + mask.box.left(), oy = at.y() + mask.box.top();

  if (layer == ShadowLayer::whole_canvas) {
    QImage shadow(canvas.size(), QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    const QRect ink = mask.box.translated(at).intersected(shadow.rect());
    for (int y = ink.top(); y <= ink.bottom(); ++y) {
      auto* p = reinterpret_cast<QRgb*>(shadow.scanLine(y));
      for (int x = ink.left(); x <= ink.right(); ++x) {
        // Alpha comes first because the colours are then multiplied by it, as the premultiplied
        // format needs. Full coverage with shadow alpha 128 gives a = 128, and red 200 is stored
        // as 100.
        const std::uint32_t a =
            (mask.coverage[static_cast<size_t>(y - oy) * mask.box.width() + (x - ox)] * shadow_colour.a +
             127) /
            255;
        p[x] = qRgba((shadow_colour.r * a + 127) / 255, (shadow_colour.g * a + 127) / 255,
                     (shadow_colour.b * a + 127) / 255, a);
      }
    }
    gaussian_blur(shadow, blur_radius);
    paste_over(canvas, shadow, {0, 0});
  } else {
    // A blur moves ink at most ceil(3 sigma) pixels, so nothing outside this
    // region changes; at the canvas edges the region ends where the canvas
    // does, and the blur extends its edge as it would on the whole canvas.
    const int grow = static_cast<int>(std::ceil(3.0 * blur_radius)) + 1;
    const QRect region =
        mask.box.translated(at).adjusted(-grow, -grow, grow, grow).intersected(canvas.rect());
    if (!region.isEmpty()) {
      const int w = region.width(), h = region.height();
      // The shadow has a single colour, so blurring its alpha in one plane is enough; the colour
      // comes in when the plane is blended.
      std::vector<std::uint8_t> plane(static_cast<size_t>(w) * h, 0);
      const QRect ink = mask.box.translated(at).intersected(region);
      for (int y = ink.top(); y <= ink.bottom(); ++y) {
        const std::uint8_t* cov = &mask.coverage[static_cast<size_t>(y - oy) * mask.box.width()];
        std::uint8_t* dst = &plane[static_cast<size_t>(y - region.top()) * w];
        for (int x = ink.left(); x <= ink.right(); ++x)
          dst[x - region.left()] = static_cast<std::uint8_t>((cov[x - ox] * shadow_colour.a + 127) / 255);
      }
      gaussian_blur_plane(plane.data(), w, h, w, blur_radius);
      // Premultiplied shadow (colour × a) over the canvas, rounded like paste_over.
      const std::uint8_t bytes[4] = {shadow_colour.b, shadow_colour.g, shadow_colour.r, 255};
      std::uint8_t* const bits = canvas.bits();
      const qsizetype stride = canvas.bytesPerLine();
      for (int y = 0; y < h; ++y)
        kernels::blend_coverage(bits + (region.top() + y) * stride + 4 * region.left(),
                                &plane[static_cast<size_t>(y) * w], w, bytes, kernels::CoverageBlend::over);
    }
  }
  // The text goes on last, so it lies over its own shadow.
  draw_mask(canvas, mask, position, text_colour);
  return canvas;
}

void draw_outlined_caption(QImage& canvas, std::u32string_view display, QPoint position, const Font& font,
                           Rgb accent, Rgb fill) {
  const TextMask mask = font.render(display);
  if (mask.empty()) return;
  static constexpr QPoint around[] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
  // The order matters: each pass covers the one before. The accent uses the same eight offsets as
  // the black, which stays visible just where partial coverage lets it through, and the fill
  // covers the middle.
  for (QPoint d : around) draw_mask(canvas, mask, position + d, {0, 0, 0});
  for (QPoint d : around) draw_mask(canvas, mask, position + d, accent);
  draw_mask(canvas, mask, position, fill);
}

}  // namespace vidorel::imaging
