#include "imaging/persian_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "common/paths.h"
#include "common/resources.h"
#include "temp_dir.h"

namespace vidorel::imaging {
namespace {

std::string hex(std::u32string_view text) {
  std::string out;
  char buffer[16];
  for (char32_t c : text) {
    std::snprintf(buffer, sizeof buffer, "%s%04X", out.empty() ? "" : " ", static_cast<unsigned>(c));
    out += buffer;
  }
  return out;
}

struct DisplayCase {
  const char* name;
  const char* logical;
  std::u32string visual;
};

// Expected forms worked out by hand from the joining classes and UAX #9.
const DisplayCase DISPLAY_CASES[] = {
    // Seen initial, lam-alef final ligature (its U+FEFF dropped), meem isolated; reversed.
    {"lam_alef", "سلام", U"\uFEE1\uFEFC\uFEB3"},
    // Persian keheh and yeh use their own presentation forms.
    {"keheh_yeh", "کی", U"\uFBFD\uFB90"},
    // The label reads right to left; "IMDb: 7.8" keeps its left-to-right order.
    {"fact_line", "امتیاز IMDb: 7.8", U"IMDb: 7.8 \uFEAF\uFE8E\uFBFF\uFE98\uFEE3\uFE8D"},
    // No strong character: left to right, unchanged.
    {"digits_only", "2024-10 (3)", U"2024-10 (3)"},
    // A Latin first word makes the line left to right.
    {"latin_first", "Quorvel سیستم", U"Quorvel \uFEE2\uFE98\uFEB4\uFBFF\uFEB3"},
    // The emoji before a Persian word ends up at its right.
    {"emoji", "🎬 فیلم", U"\uFEE2\uFEE0\uFBFF\uFED3 \U0001F3AC"},
    // U+200C stops the joining and stays where it was.
    {"zwnj", "فیلم\u200Cها", U"\uFE8E\uFEEB\u200C\uFEE2\uFEE0\uFBFF\uFED3"},
    // Mirrored brackets inside a right-to-left line; the number keeps its order.
    {"brackets", "سال (2024)", U"(2024) \uFEDD\uFE8E\uFEB3"},
    {"empty", "", U""},
};

class DisplayFormTest : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayFormTest, GivesVisualOrderWithPresentationForms) {
  EXPECT_EQ(hex(display_form(GetParam().logical)), hex(GetParam().visual));
}

INSTANTIATE_TEST_SUITE_P(Strings, DisplayFormTest, ::testing::ValuesIn(DISPLAY_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

struct EllipsisCase {
  const char* name;
  const char* text;
  Direction paragraph;
  std::u32string visual_around;  // where "…" stands in the display form
};

// The ellipsis follows the last word in reading order, also a left-to-right
// word at the end of a right-to-left line.
const EllipsisCase ELLIPSIS_CASES[] = {
    {"latin", "Marguerite Bon ", Direction::automatic, U"Bon\u2026"},
    {"persian", "سارا", Direction::automatic, U"\u2026\uFE8D\uFEAD\uFE8E\uFEB3"},
    {"latin_end_of_persian_line", "شرکت: Northwind", Direction::right_to_left, U"Northwind\u2026\u200E :"},
    {"number_end_of_persian_line", "بودجه: 5400000", Direction::automatic, U"\u20265400000 :"},
};

class EllipsisTest : public ::testing::TestWithParam<EllipsisCase> {};

TEST_P(EllipsisTest, StandsAfterTheLastWordRead) {
  const auto& c = GetParam();
  const std::u32string shown = display_form(with_ellipsis(c.text), c.paragraph);
  EXPECT_NE(shown.find(c.visual_around), std::u32string::npos) << hex(shown);
}

INSTANTIATE_TEST_SUITE_P(Texts, EllipsisTest, ::testing::ValuesIn(ELLIPSIS_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DisplayFormTest, ParagraphDirectionIsTheFirstStrongCharacters) {
  EXPECT_EQ(paragraph_direction("شرکت سازنده: Harbour"), Direction::right_to_left);
  EXPECT_EQ(paragraph_direction("2021 Harbour فیلم"), Direction::left_to_right);
  EXPECT_EQ(paragraph_direction("2021 (3)"), Direction::left_to_right);
  // A continuation line keeps its paragraph's direction: Latin words, then a
  // Persian one, read right to left.
  EXPECT_EQ(hex(display_form("Bay Film فیلم", Direction::right_to_left)),
            hex(U"\uFEE2\uFEE0\uFBFF\uFED3 Bay Film"));
}

TEST(FontTest, BundledFontCoversEveryPresentationFormOfPersianText) {
  Font font = Font::load(32);
  ASSERT_TRUE(font.valid());
  EXPECT_EQ(font.file().filename(), "Vazirmatn-Bold.ttf");
  const std::string sample = "ابپتثجچحخدذرزژسشصضطظعغفقکگلمنوهیئآأؤإة سلام لا";
  for (char32_t c : display_form(sample)) {
    if (c == U' ') continue;
    const TextMask mask = font.render(std::u32string(1, c));
    EXPECT_FALSE(mask.empty()) << std::hex << static_cast<unsigned>(c);
  }
}

TEST(FontTest, MissingPreferredAndBundledFontsFallBackToOneFixedSize) {
  test_support::TempDir empty;
  common::set_resource_dir_for_testing(empty.path());
  Font small = Font::load(12), large = Font::load(48);
  common::set_resource_dir_for_testing(VIDOREL_SOURCE_DIR "/resources");
  if (!small.valid()) GTEST_SKIP() << "no system fall-back font here";
  EXPECT_EQ(small.size(), DEFAULT_FONT_SIZE);
  EXPECT_EQ(large.size(), DEFAULT_FONT_SIZE);
  EXPECT_DOUBLE_EQ(text_width("Quorvel", small), text_width("Quorvel", large));
}

TEST(FontTest, PreferredFontWinsWhenPresent) {
  test_support::TempDir dir;
  std::filesystem::create_directories(dir.path() / "fonts");
  // Any TrueType file under the preferred name is taken first.
  std::filesystem::copy_file(VIDOREL_SOURCE_DIR "/resources/fonts/Vazirmatn-Bold.ttf",
                             dir.path() / "fonts" / "BYekan+ Bold.ttf");
  common::set_resource_dir_for_testing(dir.path());
  Font font = Font::load(20);
  common::set_resource_dir_for_testing(VIDOREL_SOURCE_DIR "/resources");
  EXPECT_EQ(font.file().filename(), "BYekan+ Bold.ttf");
}

TEST(FontTest, FontInAPersianFolderStaysUsableAfterItsFileIsGone) {
  test_support::TempDir dir;
  const auto folder = dir / "فونت‌ها";
  std::filesystem::create_directories(folder);
  const auto file = folder / common::utf8_path("وزیرمتن.ttf");
  std::filesystem::copy_file(VIDOREL_SOURCE_DIR "/resources/fonts/Vazirmatn-Bold.ttf", file);
  Font font = Font::from_file(file, 32);
  ASSERT_TRUE(font.valid());
  EXPECT_EQ(font.file(), file);
  // The face reads the bytes kept in memory: glyphs first drawn now still come out.
  std::filesystem::remove(file);
  EXPECT_FALSE(font.render(display_form("سلام")).empty());
  EXPECT_GT(text_width("سلام", font), 0.0);
}

TEST(FontTest, FileThatIsNoFontGivesNoFont) {
  test_support::TempDir dir;
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {{"empty.ttf", ""}, {"text.ttf", "not a font\n"}, {"cut.ttf", std::string(12, '\0')}};
  for (const auto& c : cases) {
    test_support::write_text(dir / c.name, c.bytes);
    EXPECT_FALSE(Font::from_file(dir / c.name, 20).valid()) << c.name;
  }
  EXPECT_FALSE(Font::from_file(dir / "missing.ttf", 20).valid());
}

// Composites draw on several threads at once; each thread's fonts are its
// own, so every thread draws what one thread alone draws.
TEST(FontTest, FontsLoadedOnSeveralThreadsAtOnceDrawAlike) {
  common::set_resource_dir_for_testing(VIDOREL_SOURCE_DIR "/resources");
  const auto text = display_form("کارگردان: سارا احمدی, Jean Dupont 1998");
  std::vector<std::vector<std::uint8_t>> expected;
  for (int size = 16; size <= 48; size += 4) expected.push_back(Font::load(size).render(text).coverage);
  std::vector<int> mismatches(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 5; ++round)
        for (int size = 16, k = 0; size <= 48; size += 4, ++k)
          mismatches[t] += Font::load(size).render(text).coverage != expected[k];
    });
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

// A font file kept from an earlier drawing is read again once it changes.
TEST(FontTest, ChangedFontFileIsReadAgain) {
  test_support::TempDir dir;
  std::filesystem::create_directories(dir.path() / "fonts");
  const auto file = dir.path() / "fonts" / "BYekan+ Bold.ttf";
  const auto text = display_form("سلام Quorvel");
  auto width_with = [&](const char* source) {
    std::filesystem::copy_file(std::filesystem::path(VIDOREL_SOURCE_DIR "/resources/fonts") / source, file,
                               std::filesystem::copy_options::overwrite_existing);
    common::set_resource_dir_for_testing(dir.path());
    const double width = Font::load(30).width(text);
    common::set_resource_dir_for_testing(VIDOREL_SOURCE_DIR "/resources");
    return width;
  };
  const double bold = width_with("Vazirmatn-Bold.ttf");
  const double regular = width_with("Vazirmatn-Regular.ttf");
  EXPECT_NE(bold, regular);
  EXPECT_EQ(width_with("Vazirmatn-Bold.ttf"), bold);
}

class WrapTest : public ::testing::Test {
 protected:
  void SetUp() override { common::set_resource_dir_for_testing(VIDOREL_SOURCE_DIR "/resources"); }
  Font font_ = Font::load(32);
};

TEST_F(WrapTest, EmptyAndBlankTextGiveNoLines) {
  EXPECT_TRUE(wrap_text("", font_, 500).empty());
  EXPECT_TRUE(wrap_text(" \t\n ", font_, 500).empty());
}

TEST_F(WrapTest, BreaksWhereTheNextWordWouldPassTheMaximum) {
  const std::string text = "  یک دو سه چهار پنج شش هفت هشت نه ده  ";
  const double word_width = text_width("چهار ", font_);
  const auto lines = wrap_text(text, font_, word_width * 3);
  ASSERT_GE(lines.size(), 2u);
  std::string joined;
  for (const auto& line : lines) {
    EXPECT_EQ(line.front() == ' ' || line.back() == ' ', false);
    double width = 0;
    for (const auto& w : wrap_text(line, font_, 1e9)) width += text_width(w + " ", font_);
    joined += (joined.empty() ? "" : " ") + line;
  }
  EXPECT_EQ(joined, "یک دو سه چهار پنج شش هفت هشت نه ده");
  // Greedy: each line but the last could not take the first word of the next.
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    const std::string next_word = lines[i + 1].substr(0, lines[i + 1].find(' '));
    double width = 0;
    std::string rest = lines[i];
    size_t start = 0;
    while (start <= rest.size()) {
      const size_t end = rest.find(' ', start);
      width += text_width(rest.substr(start, end - start) + " ", font_);
      if (end == std::string::npos) break;
      start = end + 1;
    }
    EXPECT_LE(width, word_width * 3);
    EXPECT_GT(width + text_width(next_word + " ", font_), word_width * 3);
  }
}

TEST_F(WrapTest, WordWiderThanTheMaximumStaysWholeOnItsLine) {
  const auto lines = wrap_text("الف بسیارطولانیتر ب", font_, 10);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], "بسیارطولانیتر");
}

TEST(SoftShadowTest, ReachableRegionMatchesWholeCanvasLayerWithinOneLevel) {
  common::set_resource_dir_for_testing(VIDOREL_SOURCE_DIR "/resources");
  const Font font = Font::load(36);
  const auto line = display_form("کارگردان: کریستوفر نولان");
  struct Case {
    QPoint position;
    Rgba shadow;
    QPoint offset;
    double radius;
  };
  // Defaults, the composite's title style, and a line cut by the canvas edge.
  for (const Case& c :
       {Case{{120, 60}, {0, 0, 0, 90}, {1, 1}, 2.0}, Case{{40, 30}, {0, 0, 0, 80}, {2, 2}, 3.0},
        Case{{-150, 2}, {0, 0, 0, 70}, {2, 2}, 2.0}}) {
    QImage base(640, 160, QImage::Format_RGB32);
    for (int y = 0; y < base.height(); ++y)
      for (int x = 0; x < base.width(); ++x) base.setPixel(x, y, qRgb(x % 256, (x + y) % 256, 200 - y));
    QImage fast = base, full = base;
    draw_text_with_soft_shadow(fast, line, c.position, font, {255, 255, 255}, c.shadow, c.offset, c.radius,
                               ShadowLayer::reachable_region);
    draw_text_with_soft_shadow(full, line, c.position, font, {255, 255, 255}, c.shadow, c.offset, c.radius,
                               ShadowLayer::whole_canvas);
    int worst = 0, changed = 0;
    for (int y = 0; y < base.height(); ++y)
      for (int x = 0; x < base.width(); ++x) {
        const QRgb a = fast.pixel(x, y), b = full.pixel(x, y);
        worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                          std::abs(qBlue(a) - qBlue(b))});
        changed += a != base.pixel(x, y);
      }
    EXPECT_LE(worst, 1);
    EXPECT_GT(changed, 1000);
  }
}

TEST(SoftShadowTest, DefaultShadowIsDarkOnePixelDownRight) {
  common::set_resource_dir_for_testing(VIDOREL_SOURCE_DIR "/resources");
  const Font font = Font::load(32);
  QImage canvas(300, 80, QImage::Format_RGB32);
  canvas.fill(qRgb(200, 200, 200));
  const auto text = display_form("I");
  draw_text_with_soft_shadow(canvas, text, {100, 10}, font);
  const TextMask mask = font.render(text);
  // Below the ink's bottom-right the shadow darkens; far away nothing changes.
  const QPoint probe = QPoint(100, 10) + mask.box.bottomRight() + QPoint(1, 1);
  EXPECT_LT(qRed(canvas.pixel(probe)), 200);
  EXPECT_EQ(qRed(canvas.pixel(probe + QPoint(9, 9))), 200);
  EXPECT_EQ(canvas.pixel(5, 5), qRgb(200, 200, 200));
  // Fully covered glyph pixels are white.
  int white = 0;
  for (int y = 0; y < canvas.height(); ++y)
    for (int x = 0; x < canvas.width(); ++x) white += canvas.pixel(x, y) == qRgb(255, 255, 255);
  EXPECT_GT(white, 20);
}

TEST(OutlinedCaptionTest, AccentRimSurroundsTheFill) {
  common::set_resource_dir_for_testing(VIDOREL_SOURCE_DIR "/resources");
  const Font font = Font::load(32);
  QImage canvas(200, 60, QImage::Format_RGB32);
  canvas.fill(qRgb(0, 0, 255));
  draw_outlined_caption(canvas, display_form("I"), {20, 5}, font, {150, 255, 150}, {255, 255, 255});
  // Along each row through the stem: background, accent rim, white, accent rim.
  const TextMask mask = font.render(display_form("I"));
  const int y = 5 + mask.box.center().y();
  std::string seen;
  for (int x = 0; x < canvas.width(); ++x) {
    // Each pixel named after the nearest of background, accent and fill.
    const QRgb p = canvas.pixel(x, y);
    auto distance = [p](QRgb c) {
      return std::abs(qRed(p) - qRed(c)) + std::abs(qGreen(p) - qGreen(c)) + std::abs(qBlue(p) - qBlue(c));
    };
    const int b = distance(qRgb(0, 0, 255)), a = distance(qRgb(150, 255, 150)),
              w = distance(qRgb(255, 255, 255));
    const char kind = b <= a && b <= w ? 'b' : a <= w ? 'a' : 'w';
    if (seen.empty() || seen.back() != kind) seen.push_back(kind);
  }
  EXPECT_EQ(seen, "bawab");
}

}  // namespace
}  // namespace vidorel::imaging
