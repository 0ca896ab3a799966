#include "imaging/font_fallback.h"

#include <ft2build.h>
#include <gtest/gtest.h>

#include <QChar>
#include FT_FREETYPE_H

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/resources.h"
#include "common/text.h"
#include "imaging/persian_text.h"

namespace vidorel::imaging {
namespace {

std::string hex(char32_t c) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
  return buffer;
}

const std::filesystem::path BUNDLED = VIDOREL_SOURCE_DIR "/resources/fonts/Vazirmatn-Bold.ttf";

struct ScriptCase {
  const char* name;
  const char* text;
};

// Scripts and letters the bundled font has no glyph for.
const ScriptCase SCRIPT_CASES[] = {
    {"japanese", "千と千尋の神隠しカタカナ"},
    {"chinese", "霸王别姬"},
    {"korean", "기생충"},
    {"hebrew", "שלום עולם"},
    {"greek", "ΕΛΛΑΣ λογος"},
    {"cyrillic", "Москва"},
    {"arabic_supplement", "\u0750\u0751\u0755\u076A"},
    {"arabic_extended_a", "\u08A0\u08A1\u08A2\u08AC"},
    {"arabic_rare_letters", "\u0682\u0683\u06BF\u06FF"},
};

class ScriptFallbackTest : public ::testing::TestWithParam<ScriptCase> {
 protected:
  void SetUp() override { common::set_resource_dir_for_testing(VIDOREL_SOURCE_DIR "/resources"); }
};

TEST_P(ScriptFallbackTest, EveryCharacterHasInkAndIsNoBox) {
  const Font font = Font::load(32);
  const Font bare = Font::from_file(BUNDLED, 32, Font::Fallback::none);
  ASSERT_EQ(font.file().filename(), BUNDLED.filename());
  ASSERT_TRUE(bare.valid());
  for (char32_t c : common::utf8_to_u32(GetParam().text)) {
    if (c == U' ') continue;
    const std::u32string one(1, c);
    // The bundled font lacks it: alone it gives its .notdef box.
    const auto without = bare.layout(one);
    ASSERT_EQ(without.size(), 1u) << hex(c);
    ASSERT_EQ(without[0].glyph_id, 0u) << hex(c) << " is in the bundled font";
    const TextMask box = bare.render(one);

    const auto placed = font.layout(one);
    ASSERT_FALSE(placed.empty()) << hex(c);
    EXPECT_NE(placed[0].glyph_id, 0u) << hex(c);
    EXPECT_NE(placed[0].face, 0) << hex(c);
    const TextMask mask = font.render(one);
    ASSERT_FALSE(mask.empty()) << hex(c) << " has no ink";
    EXPECT_TRUE(mask.box != box.box || mask.coverage != box.coverage) << hex(c) << " is drawn as the box";
    EXPECT_GT(font.width(one), 0.0) << hex(c);
  }
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptFallbackTest, ::testing::ValuesIn(SCRIPT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Every letter of the Arabic blocks that some font has, alone and joined on
// either side: the forms the bundled font lacks come from a system font, none
// is a box or lost.
TEST(FontFallbackTest, EveryArabicScriptLetterIsDrawnInEveryPosition) {
  common::set_resource_dir_for_testing(VIDOREL_SOURCE_DIR "/resources");
  const Font font = Font::load(32);
  std::string failures;
  size_t from_system = 0, letters = 0;
  for (const auto& [first, last] :
       {std::pair<char32_t, char32_t>{0x0620, 0x06FF}, {0x0750, 0x077F}, {0x08A0, 0x08C9}}) {
    for (char32_t c = first; c <= last; ++c) {
      if (QChar::category(c) != QChar::Letter_Other) continue;
      // Letters of Unicode versions newer than every installed font.
      if (font.layout(std::u32string{c}).front().glyph_id == 0 && !fallback_face(c)) continue;
      ++letters;
      for (const std::u32string& word : {std::u32string{c}, std::u32string{0x0640, c},
                                         std::u32string{c, 0x0640}, std::u32string{0x0640, c, 0x0640}}) {
        const std::u32string shown = display_form(common::u32_to_utf8(word));
        std::vector<bool> inked(shown.size(), false);
        for (const auto& g : font.layout(shown)) {
          if (g.glyph_id == 0) failures += " .notdef:" + hex(shown[g.source]);
          if (!g.ink.isEmpty()) inked[g.source] = true;
          from_system += g.face != 0;
        }
        for (size_t i = 0; i < shown.size(); ++i)
          if (!inked[i]) failures += " lost:" + hex(shown[i]);
      }
    }
  }
  EXPECT_EQ(failures, "");
  EXPECT_GT(letters, 200u);
  EXPECT_GT(from_system, 200u);
}

TEST(FontFallbackTest, MixedLineMeasuresAsItDrawsAndKeepsTheBundledGlyphs) {
  common::set_resource_dir_for_testing(VIDOREL_SOURCE_DIR "/resources");
  const Font font = Font::load(36);
  const std::u32string persian = display_form("سلام");
  const std::u32string mixed = display_form("سلام 千と千尋 שלום Москва");
  // Glyphs the bundled font has come from it, as in a line of its own.
  std::vector<std::uint32_t> alone, within;
  for (const auto& g : font.layout(persian)) alone.push_back(g.glyph_id);
  size_t fallback = 0;
  for (const auto& g : font.layout(mixed)) {
    if (g.face == 0 && g.source >= mixed.size() - persian.size()) within.push_back(g.glyph_id);
    fallback += g.face != 0;
  }
  EXPECT_EQ(within, alone);
  EXPECT_EQ(fallback, 4u + 4u + 6u);
  // Glyphs follow one another without overlap, and the drawing ends where
  // the measured width does.
  const auto placed = font.layout(mixed);
  for (size_t i = 1; i < placed.size(); ++i) {
    if (placed[i].face == 0 || placed[i - 1].face == 0 || placed[i].ink.isEmpty() ||
        placed[i - 1].ink.isEmpty())
      continue;
    EXPECT_LE(placed[i - 1].ink.left(), placed[i].ink.left()) << i;
  }
  const TextMask mask = font.render(mixed);
  EXPECT_NEAR(mask.box.right(), font.width(mixed), 4.0);
  EXPECT_LE(mask.box.left(), 4);
  // Line breaking measures the same way.
  EXPECT_DOUBLE_EQ(text_width("千と千尋", font), font.width(U"千と千尋"));
  EXPECT_GT(text_width("千と千尋", font), 4 * 30.0);
}

TEST(FontFallbackTest, FallbackFacesAreBoldWhereTheSystemHasThem) {
  FT_Library library = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  for (char32_t c : {U'千', U'ש', U'기'}) {
    const auto face = fallback_face(c);
    ASSERT_TRUE(face) << hex(c);
    FT_Face opened = nullptr;
    ASSERT_EQ(FT_New_Face(library, face->file.string().c_str(), face->index, &opened), 0) << face->file;
    EXPECT_NE(FT_Get_Char_Index(opened, c), 0u) << face->file;
    EXPECT_TRUE(opened->style_flags & FT_STYLE_FLAG_BOLD) << face->file << " " << opened->style_name;
    FT_Done_Face(opened);
  }
  FT_Done_FreeType(library);
  // A code point no font has gives nothing.
  EXPECT_FALSE(fallback_face(0x10FFFD));
}

TEST(FontFallbackTest, ListOfFilesGivesTheFirstFaceThatHasTheCharacter) {
  const std::filesystem::path noto = "/usr/share/fonts/truetype/noto";
  const std::filesystem::path hebrew = noto / "NotoSansHebrew-Bold.ttf";
  const std::filesystem::path cjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc";
  const std::filesystem::path dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
  for (const auto& file : {hebrew, cjk, dejavu})
    if (!std::filesystem::exists(file)) GTEST_SKIP() << file << " is not installed";
  const std::filesystem::path missing = noto / "NoSuchFont.ttf";
  const std::vector<std::filesystem::path> files = {missing, hebrew, cjk, dejavu};
  struct Case {
    char32_t c;
    std::filesystem::path file;
  };
  // The collection has Cyrillic too and comes before the sans font.
  for (const Case& c : {Case{U'ש', hebrew}, Case{U'千', cjk}, Case{U'Ж', cjk}, Case{U'\u0627', dejavu}}) {
    const auto face = first_face_with(c.c, files);
    ASSERT_TRUE(face) << hex(c.c);
    EXPECT_EQ(face->file, c.file) << hex(c.c);
  }
  // The order decides: the sans font has Hebrew too.
  EXPECT_EQ(first_face_with(U'ש', {dejavu, hebrew})->file, dejavu);
  // Only the collection's faces that have it; the face index is the collection's.
  const auto han = first_face_with(U'千', {cjk});
  ASSERT_TRUE(han);
  EXPECT_GE(han->index, 0);
  EXPECT_FALSE(first_face_with(0x10FFFD, files));
  EXPECT_FALSE(first_face_with(U'ש', {missing}));
}

TEST(FontFallbackTest, ThreadsDrawingAtOnceFindTheSameFaces) {
  common::set_resource_dir_for_testing(VIDOREL_SOURCE_DIR "/resources");
  // Scripts no other test here draws, so the threads are the first to look them up.
  const std::u32string display = display_form("Հայաստան ქართული ภาษาไทย हिन्दी ᏣᎳᎩ");
  std::vector<TextMask> masks(8);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < masks.size(); ++t)
    threads.emplace_back([&, t] {
      // Each thread its own font, as each drawing has.
      for (char32_t c = 0x4E00 + static_cast<char32_t>(t) * 40; c < 0x4E00 + (t + 1) * 40; ++c)
        fallback_face(c);
      masks[t] = Font::load(24).render(display);
    });
  for (auto& thread : threads) thread.join();
  const TextMask reference = Font::load(24).render(display);
  ASSERT_FALSE(reference.empty());
  size_t from_system = 0;
  for (const auto& g : Font::load(24).layout(display)) from_system += g.face != 0 && !g.ink.isEmpty();
  EXPECT_GT(from_system, 20u);
  for (const auto& mask : masks) {
    EXPECT_EQ(mask.box, reference.box);
    EXPECT_TRUE(mask.coverage == reference.coverage);
  }
}

}  // namespace
}  // namespace vidorel::imaging
