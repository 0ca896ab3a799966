#include <gtest/gtest.h>

#include <QChar>
#include <string>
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

bool is_mark(char32_t c) { return QChar::category(c) == QChar::Mark_NonSpacing; }

class MarksTest : public ::testing::Test {
 protected:
  void SetUp() override { common::set_resource_dir_for_testing(VIDOREL_SOURCE_DIR "/resources"); }
  Font font_ = Font::load(48);
};

struct MarkCase {
  const char* name;
  const char* word;    // one right-to-left word without a lam-alef
  size_t mark;         // code point index of the mark in the word
  char32_t base_form;  // the form its letter takes
  bool below;
};

const MarkCase MARK_CASES[] = {
    {"ezafe_hamza_after_reh", "ستارهٔ", 5, 0xFEE9, false},
    {"ezafe_hamza_final_heh", "گذشتهٔ", 5, 0xFEEA, false},
    {"ezafe_hamza_combining", "درهٔ", 3, 0xFEE9, false},
    {"shadda", "مدرّس", 3, 0xFEAD, false},
    {"tanwin_fath", "حتماً", 4, 0xFE8E, false},
    {"kasra_below", "کتابِ", 4, 0xFE8F, true},
    {"damma", "خُرد", 1, 0xFEA7, false},
    {"sukun", "دسْت", 2, 0xFEB3, false},
    {"stacked_fatha", "محمَّد", 3, 0xFEE4, false},
    {"stacked_shadda", "محمَّد", 4, 0xFEE4, false},
};

class MarkPlacementTest : public MarksTest, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(MarkPlacementTest, MarkSitsOnItsOwnLetterAndMovesNothing) {
  const MarkCase& c = GetParam();
  const std::u32string logical = common::utf8_to_u32(c.word);
  ASSERT_LT(c.mark, logical.size());
  const char32_t mark = logical[c.mark];
  ASSERT_TRUE(is_mark(mark));

  // The same word with no marks: its letters, right to left.
  std::string bare_utf8;
  size_t letters = 0, base_letter = 0;
  for (size_t i = 0; i < logical.size(); ++i) {
    if (is_mark(logical[i])) continue;
    if (i < c.mark) base_letter = letters;
    ++letters;
    bare_utf8 += common::u32_to_utf8(std::u32string(1, logical[i]));
  }
  const std::u32string bare = display_form(bare_utf8);
  ASSERT_EQ(bare.size(), letters);
  const size_t base_index = letters - 1 - base_letter;
  ASSERT_EQ(hex(bare[base_index]), hex(c.base_form));

  const std::vector<PlacedGlyph> bare_layout = font_.layout(bare);
  QRect base;
  for (const auto& g : bare_layout)
    if (g.source == base_index) base = g.ink;
  ASSERT_FALSE(base.isEmpty());

  const std::u32string shown = display_form(c.word);
  const std::vector<PlacedGlyph> marked = font_.layout(shown);
  std::vector<QRect> letter_boxes, mark_boxes;
  QRect ink;
  for (const auto& g : marked) {
    EXPECT_NE(g.glyph_id, 0u);
    if (g.mark) {
      mark_boxes.push_back(g.ink);
      if (shown[g.source] == mark) ink = g.ink;
    } else {
      letter_boxes.push_back(g.ink);
    }
  }
  ASSERT_FALSE(ink.isEmpty()) << "no drawn glyph for " << hex(mark);

  // Marks take no room: the letters lie exactly where they lie without them.
  std::vector<QRect> bare_boxes;
  for (const auto& g : bare_layout) bare_boxes.push_back(g.ink);
  EXPECT_EQ(letter_boxes, bare_boxes);
  EXPECT_DOUBLE_EQ(font_.width(shown), font_.width(bare));

  // Centred over (or under) its own letter, clear of its ink.
  const int centre2 = ink.left() + ink.right(), base_centre2 = base.left() + base.right();
  EXPECT_LE(std::abs(centre2 - base_centre2), 2)
      << "mark " << ink.left() << ".." << ink.right() << ", letter " << base.left() << ".." << base.right();
  if (c.below)
    EXPECT_GT(ink.top(), base.bottom());
  else
    EXPECT_LT(ink.bottom(), base.top());
  // Two marks on one letter do not overlap.
  for (size_t i = 0; i < mark_boxes.size(); ++i)
    for (size_t j = i + 1; j < mark_boxes.size(); ++j) EXPECT_FALSE(mark_boxes[i].intersects(mark_boxes[j]));

  // And the drawing is that layout.
  const TextMask mask = font_.render(shown);
  ASSERT_TRUE(mask.box.contains(ink));
  int covered = 0;
  for (int y = ink.top(); y <= ink.bottom(); ++y)
    for (int x = ink.left(); x <= ink.right(); ++x)
      covered +=
          mask.coverage[static_cast<size_t>(y - mask.box.top()) * mask.box.width() + (x - mask.box.left())] >
          0;
  EXPECT_GT(covered, 0);
}

INSTANTIATE_TEST_SUITE_P(Words, MarkPlacementTest, ::testing::ValuesIn(MARK_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MarkOrderTest, MarkOnTheAlefOfLamAlefFollowsTheLigature) {
  EXPECT_EQ(display_form("لاَ"), U"\uFEFB\u064E");
  EXPECT_EQ(display_form("سلاَم"), U"\uFEE1\uFEFC\u064E\uFEB3");
}

TEST_F(MarksTest, ShaddaSitsUnderTheVowelOnItsLetter) {
  for (const char* word : {"محمَّد", "محمَّد"}) {
    const std::u32string shown = display_form(word);
    QRect shadda, fatha;
    for (const auto& g : font_.layout(shown)) {
      if (shown[g.source] == U'\u0651') shadda = g.ink;
      if (shown[g.source] == U'\u064E') fatha = g.ink;
    }
    ASSERT_FALSE(shadda.isEmpty());
    ASSERT_FALSE(fatha.isEmpty());
    EXPECT_LT(fatha.bottom(), shadda.top()) << word;
  }
}

// Every letter of the Arabic block that the font draws at all, alone, at the
// end, at the start and inside a word (tatweel joins on either side), and each
// alef after lam: whatever forms the shaper gives, every one is drawn with a
// real glyph, with ink.
TEST_F(MarksTest, EveryShapedLetterIsDrawnWithTheBundledFont) {
  ASSERT_EQ(font_.file().filename(), "Vazirmatn-Bold.ttf");
  std::vector<std::u32string> words;
  size_t letters = 0;
  for (char32_t c = 0x0621; c <= 0x06FF; ++c) {
    if (QChar::category(c) != QChar::Letter_Other) continue;
    const auto alone = font_.layout(std::u32string{c});
    if (alone.empty() || alone.front().glyph_id == 0 || alone.front().face != 0) continue;
    ++letters;
    for (const std::u32string& w : {std::u32string{c}, std::u32string{0x0640, c}, std::u32string{c, 0x0640},
                                    std::u32string{0x0640, c, 0x0640}})
      words.push_back(w);
  }
  for (char32_t alef : {U'\u0622', U'\u0623', U'\u0625', U'\u0627'}) {
    words.push_back({0x0644, alef});
    words.push_back({0x0640, 0x0644, alef});
  }

  std::string failures;
  size_t forms = 0;
  for (const auto& word : words) {
    const std::u32string shown = display_form(common::u32_to_utf8(word));
    const auto placed = font_.layout(shown);
    std::vector<bool> inked(shown.size(), false);
    for (const auto& g : placed) {
      if (g.glyph_id == 0) failures += " .notdef:" + hex(shown[g.source]);
      if (!g.ink.isEmpty()) inked[g.source] = true;
    }
    for (size_t i = 0; i < shown.size(); ++i) {
      if (shown[i] >= 0xFB50) ++forms;
      if (!inked[i]) failures += " lost:" + hex(shown[i]);
    }
  }
  EXPECT_EQ(failures, "");
  // The Persian and Arabic alphabets and more.
  EXPECT_GT(letters, 80u) << letters;
  EXPECT_GT(forms, 200u) << forms;
}

TEST_F(MarksTest, HehWithYehAboveKeepsItsPlace) {
  // The bundled font has no isolated form of this letter.
  const std::u32string shown = display_form("درۀ سبز");
  ASSERT_NE(shown.find(U'\uFBA4'), std::u32string::npos);
  const auto placed = font_.layout(shown);
  size_t letters = 0, inked = 0;
  std::vector<bool> seen(shown.size(), false);
  for (char32_t c : shown) letters += c != U' ';
  for (const auto& g : placed) {
    EXPECT_NE(g.glyph_id, 0u);
    if (!g.mark && !g.ink.isEmpty() && !seen[g.source]) {
      seen[g.source] = true;
      ++inked;
    }
  }
  EXPECT_EQ(inked, letters);

  // Its ink shows in the drawing, between the reh and the space.
  QRect heh;
  for (const auto& g : placed)
    if (shown[g.source] == U'\uFBA4') heh = heh.united(g.ink);
  const TextMask mask = font_.render(shown);
  int covered = 0;
  for (int y = heh.top(); y <= heh.bottom(); ++y)
    for (int x = heh.left(); x <= heh.right(); ++x)
      covered +=
          mask.coverage[static_cast<size_t>(y - mask.box.top()) * mask.box.width() + (x - mask.box.left())] >
          0;
  EXPECT_GT(covered, heh.width() * heh.height() / 8);
}

}  // namespace
}  // namespace vidorel::imaging
