/*
 * Checks pixel results of the raster code: resizing, blurring, rounded shapes, pasting, overlays
 * and the image codecs. The pixel tests build a solid, patterned or seeded noise image, run one
 * operation and compare the result with known values or with an image made another way. The kernel
 * tests repeat an operation with AVX2 switched on and off through kernels::set_avx2_for_testing.
 * That setting outlasts the call, so whatever turns AVX2 off has to turn it back on before later
 * tests run.
 */
#include "imaging/raster.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageWriter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "imaging/simd_kernels.h"
#include "imaging_fixtures.h"
#include "temp_dir.h"

namespace vidorel::imaging {
namespace {

// Returns the largest red, green or blue deviation over the whole image, so 0 means that every
// pixel has exactly the expected colour. Alpha is not compared, and an image without pixels also
// gives 0, so the size has to be checked separately.
int max_channel_difference(const QImage& image, QRgb expected) {
  int worst = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      worst = std::max({worst, std::abs(qRed(p) - qRed(expected)), std::abs(qGreen(p) - qGreen(expected)),
                        std::abs(qBlue(p) - qBlue(expected))});
    }
  return worst;
}

struct ResizeCase {
  int from_w, from_h, to_w, to_h;
};

// Every resize the composite, the badge and the icons make, both ways.
const ResizeCase RESIZES[] = {{500, 325, 2000, 1500}, {500, 750, 650, 975}, {500, 750, 220, 330},
                              {185, 278, 80, 80},     {256, 256, 100, 100}, {400, 400, 256, 256},
                              {256, 256, 16, 16},     {3, 2, 17, 29},       {7, 5, 1, 1}};

// A flat image exposes wrong filter weights: if the weights of one output pixel did not add up to
// one after rounding, (200, 37, 90) could shift by a level. That is why there is no tolerance.
TEST(LanczosTest, ConstantImageStaysConstant) {
  for (const auto& c : RESIZES) {
    const QImage out =
        resize_lanczos(test_support::solid_image(c.from_w, c.from_h, qRgb(200, 37, 90)), c.to_w, c.to_h);
    ASSERT_EQ(out.size(), QSize(c.to_w, c.to_h));
    EXPECT_EQ(max_channel_difference(out, qRgb(200, 37, 90)), 0) << c.from_w << "x" << c.from_h;
  }
}

TEST(LanczosTest, TranslucentConstantKeepsColourAndAlpha) {
  const QImage source = test_support::solid_image(64, 48, qRgba(40, 80, 120, 128), QImage::Format_ARGB32);
  const QImage out = resize_lanczos(source, 25, 91).convertToFormat(QImage::Format_ARGB32);
  for (QPoint p : {QPoint(0, 0), QPoint(12, 45), QPoint(24, 90)}) {
    const QRgb c = out.pixel(p);
    EXPECT_NEAR(qAlpha(c), 128, 1);
    // Colour gets a wider tolerance than alpha because premultiplied storage loses precision: at
    // alpha 128 a red of 40 is held as about 20, so one level there becomes about two after
    // conversion back to ARGB32.
    EXPECT_NEAR(qRed(c), 40, 2);
    EXPECT_NEAR(qBlue(c), 120, 2);
  }
}

TEST(LanczosTest, HalvingACheckerboardGivesMidGrey) {
  QImage board(64, 64, QImage::Format_RGB32);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) board.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
  // Black and white in equal shares average to 127.5, hence 128 give or take one. The check crops
  // 4 pixels off each side, since near the border the kernel reaches past the source.
  const QImage half = resize_lanczos(board, 32, 32);
  // The widened kernel sees every source pixel; a plain 3-tap one would alias.
  EXPECT_LE(max_channel_difference(half.copy(4, 4, 24, 24), qRgb(128, 128, 128)), 1);
}

TEST(LanczosTest, EnlargingKeepsAnEdgeSharpWithSmallRinging) {
  QImage step(10, 1, QImage::Format_RGB32);
  for (int x = 0; x < 10; ++x) step.setPixel(x, 0, x < 5 ? qRgb(0, 0, 0) : qRgb(200, 200, 200));
  // Enlarging ten pixels to forty puts the step between x = 19 and x = 20, so those two lie
  // symmetrically about it and should add up to roughly 0 + 200. Ringing is bounded on the bright
  // side only, at 30 levels over 200; below black it is clamped to 0 and cannot be seen in 8 bits.
  const QImage out = resize_lanczos(step, 40, 1);
  EXPECT_EQ(qRed(out.pixel(0, 0)), 0);
  EXPECT_EQ(qRed(out.pixel(39, 0)), 200);
  EXPECT_NEAR(qRed(out.pixel(19, 0)) + qRed(out.pixel(20, 0)), 200, 30);
  for (int x = 0; x < 40; ++x) EXPECT_LE(qRed(out.pixel(x, 0)), 230);
}

// Fine noise (every byte its own value), so any lane or tap out of place shows.
QImage noise_image(int width, int height, std::uint32_t seed, QImage::Format format = QImage::Format_RGB32) {
  std::mt19937 random(seed);
  // The bytes are drawn as plain ARGB32 and converted afterwards, because random bytes read as
  // premultiplied would include colours above their alpha, which that format does not allow. The
  // fixed seed gives the same pixels on every run.
  QImage image(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y) {
    auto* p = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) p[x] = random();
  }
  return image.convertToFormat(format);
}

// Compares raw bytes, alpha included, at four bytes a pixel, so both images must be in a 32-bit
// format. A mismatch in size or format gives 256, one more than two bytes can differ by, and so
// fails any smaller tolerance.
int max_difference(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.format() != b.format()) return 256;
  int worst = 0;
  for (int y = 0; y < a.height(); ++y) {
    const std::uint8_t* pa = a.constScanLine(y);
    const std::uint8_t* pb = b.constScanLine(y);
    for (int x = 0; x < 4 * a.width(); ++x) worst = std::max(worst, std::abs(pa[x] - pb[x]));
  }
  return worst;
}

// Runs make() once on the AVX2 kernels and once on the SSE2 ones.
template <typename Make>
std::pair<QImage, QImage> on_both_paths(Make&& make) {
  // make() runs twice and has to build a fresh image each time, since both results are kept. The
  // AVX2 image comes first in the pair, and callers unpack it in that order.
  kernels::set_avx2_for_testing(true);
  QImage fast = make();
  kernels::set_avx2_for_testing(false);
  QImage baseline = make();
  kernels::set_avx2_for_testing(true);
  return {fast, baseline};
}

struct PathCase {
  int from_w, from_h, to_w, to_h;
  bool alpha;
};

class KernelPathTest : public ::testing::TestWithParam<PathCase> {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so these parameterised tests never force
    // AVX2 on a processor that lacks it.
    if (!kernels::avx2_supported()) GTEST_SKIP() << "this processor has no AVX2";
  }
};

TEST_P(KernelPathTest, ResizesAgreeWithinOneLevel) {
  const PathCase c = GetParam();
  const QImage source = noise_image(c.from_w, c.from_h, c.from_w * 31 + c.to_h,
                                    c.alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  const auto [fast, baseline] = on_both_paths([&] { return resize_lanczos(source, c.to_w, c.to_h); });
  ASSERT_EQ(fast.size(), QSize(c.to_w, c.to_h));
  EXPECT_LE(max_difference(fast, baseline), 1);
}

TEST_P(KernelPathTest, DarkenedResizeMatchesResizeThenOverlay) {
  const PathCase c = GetParam();
  const auto format = c.alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
  const QImage source = noise_image(c.from_w, c.from_h, 7, format);
  const Rgba overlay{20, 0, 90, 180};
  QImage two_steps(c.to_w, c.to_h, format);
  // The reference is made on the SSE2 path in two separate calls, a plain resize and then the
  // overlay. The switch stays off until on_both_paths sets it again. The overlay's red, green and
  // blue all differ, so mixed-up channels would show.
  kernels::set_avx2_for_testing(false);
  resize_lanczos_into(source, two_steps);
  overlay_colour(two_steps, overlay);
  const auto [fast, baseline] = on_both_paths([&] {
    QImage fused(c.to_w, c.to_h, format);
    resize_lanczos_into(source, fused, overlay);
    return fused;
  });
  // The SSE2 path fuses exactly; the AVX2 one folds the overlay into its
  // rounded taps.
  EXPECT_EQ(max_difference(baseline, two_steps), 0);
  EXPECT_LE(max_difference(fast, two_steps), 1);
}

TEST_P(KernelPathTest, BlursAgreeWithinOneLevel) {
  const PathCase c = GetParam();
  const QImage source =
      noise_image(c.to_w, c.to_h, 11, c.alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  const auto [fast, baseline] = on_both_paths([&] {
    QImage image = source.copy();
    gaussian_blur(image, c.alpha ? 3.0 : 2.0);
    return image;
  });
  EXPECT_LE(max_difference(fast, baseline), 1);

  // The plane of a text shadow: one byte a pixel, any width.
  const auto plane_of = [&] {
    QImage plane(c.to_w, c.to_h, QImage::Format_Grayscale8);
    // Only the first to_w bytes of each 32-bit source row are used, as grey values. Rows are
    // copied one by one and the stride is passed on because QImage pads rows to four bytes: a
    // width of 33 has a stride of 36.
    for (int y = 0; y < c.to_h; ++y) std::memcpy(plane.scanLine(y), source.constScanLine(y), c.to_w);
    gaussian_blur_plane(plane.bits(), c.to_w, c.to_h, static_cast<int>(plane.bytesPerLine()), 2.0);
    return plane.convertToFormat(QImage::Format_RGB32);
  };
  const auto [fast_plane, baseline_plane] = on_both_paths(plane_of);
  EXPECT_LE(max_difference(fast_plane, baseline_plane), 1);
}

// Up and down, odd widths, one pixel, widths off multiples of 8 and 16, and
// the composite's own sizes.
INSTANTIATE_TEST_SUITE_P(
    Sizes, KernelPathTest,
    ::testing::Values(PathCase{500, 325, 2000, 1500, false}, PathCase{500, 750, 650, 975, false},
                      PathCase{500, 750, 220, 330, false}, PathCase{185, 278, 80, 80, false},
                      PathCase{256, 256, 100, 100, true}, PathCase{1, 1, 1, 1, false},
                      PathCase{1, 7, 9, 1, true}, PathCase{3, 2, 17, 29, false}, PathCase{7, 5, 1, 1, true},
                      PathCase{33, 17, 15, 31, false}, PathCase{19, 23, 47, 9, true},
                      PathCase{64, 64, 8, 16, false}, PathCase{101, 3, 33, 7, true},
                      PathCase{130, 40, 100, 40, false}, PathCase{640, 2, 1, 2, false},
                      PathCase{256, 256, 60, 60, true}, PathCase{300, 450, 220, 330, false}),
    [](const ::testing::TestParamInfo<PathCase>& info) {
      const PathCase& c = info.param;
      return std::to_string(c.from_w) + "x" + std::to_string(c.from_h) + "to" + std::to_string(c.to_w) + "x" +
             std::to_string(c.to_h) + (c.alpha ? "Translucent" : "Opaque");
    });

// Pixels a caller covers next are left alone; every other pixel is within a
// level of what a whole resize writes, on either kernel path (a part's edge
// moves where the AVX2 blocks end, and with them their rounding).
TEST(LanczosTest, HiddenRectanglesAreLeftAndTheRestIsUnchanged) {
  const QImage source = test_support::synthetic_poster(500, 325, 1);
  const Rgba overlay{0, 0, 0, 180};
  QImage whole(2000, 1500, QImage::Format_RGB32);
  resize_lanczos_into(source, whole, overlay);
  // The third rectangle overlaps the second in x = 500 to 565, and the last sticks out past the
  // left and bottom edges, leaving 20 by 10 pixels inside the image.
  const std::vector<QRect> hidden = {QRect(1320, 50, 610, 975), QRect(370, 1055, 196, 346),
                                     QRect(500, 1200, 900, 50), QRect(-10, 1490, 30, 40)};
  const QRgb untouched = qRgb(1, 2, 3);
  for (const bool avx2 : {true, false}) {
    kernels::set_avx2_for_testing(avx2);
    QImage parted(2000, 1500, QImage::Format_RGB32);
    parted.fill(untouched);
    resize_lanczos_into(source, parted, overlay, hidden);
    kernels::set_avx2_for_testing(true);
    size_t left_alone = 0;
    int worst = 0;
    for (int y = 0; y < 1500; ++y)
      for (int x = 0; x < 2000; ++x) {
        const QRgb p = parted.pixel(x, y), q = whole.pixel(x, y);
        if (std::any_of(hidden.begin(), hidden.end(), [&](const QRect& r) { return r.contains(x, y); }))
          left_alone += p == untouched;
        else
          worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                            std::abs(qBlue(p) - qBlue(q))});
      }
    EXPECT_LE(worst, 1) << "avx2 " << avx2;
    // The rectangles cover 704466 pixels of the image, with the overlap counted once. A hidden
    // pixel that was written all the same is not an error, but the count has to exceed the 594750
    // of the first rectangle, so skipping must work for more than that one.
    EXPECT_GT(left_alone, 600000u) << "avx2 " << avx2;
  }
}

// Text and shadows blend the same on both paths, whatever the count and
// wherever the coverage runs empty.
TEST(CoverageBlendTest, BothPathsGiveTheSameBytes) {
  if (!kernels::avx2_supported()) GTEST_SKIP() << "this processor has no AVX2";
  std::mt19937 random(5);
  const std::uint8_t colour[4] = {30, 200, 120, 255};
  for (const auto blend : {kernels::CoverageBlend::mix, kernels::CoverageBlend::over})
    for (const int count : {1, 7, 8, 9, 31, 64, 101}) {
      std::vector<std::uint8_t> pixels(4 * count), coverage(count);
      for (auto& p : pixels) p = static_cast<std::uint8_t>(random());
      // Every third run of eight coverage bytes is zero, starting with x = 8 to 15 and then 32 to
      // 39, so empty stretches sit between covered ones. Counts up to 8 contain no such run.
      for (int x = 0; x < count; ++x)
        coverage[x] = (x / 8) % 3 == 1 ? 0 : static_cast<std::uint8_t>(random());
      std::vector<std::uint8_t> fast = pixels, baseline = pixels;
      kernels::set_avx2_for_testing(true);
      kernels::blend_coverage(fast.data(), coverage.data(), count, colour, blend);
      kernels::set_avx2_for_testing(false);
      kernels::blend_coverage(baseline.data(), coverage.data(), count, colour, blend);
      kernels::set_avx2_for_testing(true);
      EXPECT_EQ(fast, baseline) << count;
    }
}

TEST(BlurTest, ConstantStaysAndAnImpulseSpreadsAsAGaussian) {
  QImage flat = test_support::solid_image(40, 30, qRgb(90, 10, 250));
  gaussian_blur(flat, 2.0);
  EXPECT_EQ(max_channel_difference(flat, qRgb(90, 10, 250)), 0);

  std::vector<std::uint8_t> plane(41 * 41, 0);
  plane[20 * 41 + 20] = 255;
  // A 3 × 3 block keeps enough mass to measure the spread in 8 bits.
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) plane[(20 + dy) * 41 + 20 + dx] = 255;
  gaussian_blur_plane(plane.data(), 41, 41, 41, 2.0);
  double total = 0, second_moment = 0;
  for (int y = 0; y < 41; ++y)
    for (int x = 0; x < 41; ++x) {
      total += plane[y * 41 + x];
      second_moment += plane[y * 41 + x] * (x - 20) * (x - 20);
      EXPECT_EQ(plane[y * 41 + x], plane[y * 41 + (40 - x)]);
    }
  EXPECT_NEAR(total, 9 * 255, 9 * 255 * 0.03);
  // Variance of the block (2/3) plus that of the kernel (sigma² = 4).
  EXPECT_NEAR(second_moment / total, 4.0 + 2.0 / 3.0, 0.35);
  EXPECT_EQ(plane[0], 0);
}

TEST(ShapesTest, RoundedMaskCutsCornersOnly) {
  const QImage mask = rounded_rect_mask(650, 975, 20);
  EXPECT_EQ(qGray(mask.pixel(0, 0)), 0);
  EXPECT_EQ(qGray(mask.pixel(649, 974)), 0);
  // (5, 5) is 15 pixels from the arc's centre near (20, 20) on both axes, about 21.2 in a straight
  // line, and so just outside the radius of 20.
  EXPECT_EQ(qGray(mask.pixel(5, 5)), 0);
  EXPECT_EQ(qGray(mask.pixel(20, 20)), 255);
  EXPECT_EQ(qGray(mask.pixel(0, 487)), 255);
  EXPECT_EQ(qGray(mask.pixel(325, 0)), 255);
  EXPECT_EQ(qGray(mask.pixel(649, 20)), 255);
  // Symmetric under both mirrors.
  for (int y = 0; y < 25; ++y)
    for (int x = 0; x < 25; ++x) {
      EXPECT_EQ(mask.pixel(x, y), mask.pixel(649 - x, y));
      EXPECT_EQ(mask.pixel(x, y), mask.pixel(x, 974 - y));
    }
}

TEST(ShapesTest, OutlineIsDrawnInwardAndLeavesTheInside) {
  QImage canvas = test_support::solid_image(100, 60, qRgb(0, 0, 0));
  draw_rounded_rect_outline(canvas, QRect(QPoint(10, 10), QPoint(90, 50)), 20, 3, {255, 0, 0});
  // A QRect built from two points includes both, so this one spans x = 10 to 90. A width of 3
  // drawn inward colours 10 to 12 and leaves 13; on the right, 90 is coloured and 91 is not.
  for (int x : {10, 11, 12}) EXPECT_EQ(canvas.pixel(x, 30), qRgb(255, 0, 0)) << x;
  EXPECT_EQ(canvas.pixel(13, 30), qRgb(0, 0, 0));
  EXPECT_EQ(canvas.pixel(90, 30), qRgb(255, 0, 0));
  EXPECT_EQ(canvas.pixel(91, 30), qRgb(0, 0, 0));
  EXPECT_EQ(canvas.pixel(50, 50), qRgb(255, 0, 0));
  EXPECT_EQ(canvas.pixel(10, 10), qRgb(0, 0, 0));
  EXPECT_EQ(canvas.pixel(50, 30), qRgb(0, 0, 0));
}

// The outline is the rounded rectangle less its inner one, however the
// radius and width relate (rows between the corners take a shorter way).
TEST(ShapesTest, OutlineIsTheRectangleLessItsInside) {
  struct Case {
    QRect rect;
    int radius, width;
  };
  const Case cases[] = {{QRect(QPoint(10, 50), QPoint(1300, 1025)), 20, 1},
                        {QRect(QPoint(27, 67), QPoint(1283, 1008)), 20, 1},
                        {QRect(QPoint(5, 5), QPoint(241, 351)), 20, 3},
                        {QRect(5, 5, 60, 40), 0, 2},
                        {QRect(5, 5, 30, 12), 40, 2},
                        {QRect(5, 5, 50, 50), 4, 9},
                        {QRect(5, 5, 6, 40), 10, 4}};
  for (const Case& c : cases) {
    QImage drawn = test_support::solid_image(1320, 1040, qRgb(0, 0, 0));
    draw_rounded_rect_outline(drawn, c.rect, c.radius, c.width, {255, 0, 0});
    QImage expected = test_support::solid_image(1320, 1040, qRgb(0, 0, 0));
    fill_rounded_rect(expected, c.rect, c.radius, {255, 0, 0});
    const QRect inner = c.rect.adjusted(c.width, c.width, -c.width, -c.width);
    // A thick outline can use up the inside: a rectangle 6 pixels wide with an outline of 4
    // shrinks to -2, so the inner one is invalid and the whole shape stays filled. Where the width
    // exceeds the radius, as 9 does 4, the inner corners are square.
    if (inner.isValid()) fill_rounded_rect(expected, inner, std::max(c.radius - c.width, 0), {0, 0, 0});
    EXPECT_EQ(max_difference(drawn, expected), 0) << c.radius << " " << c.width;
  }
}

TEST(ShapesTest, NestedOutlinesAreTheOutlinesOneAfterTheOther) {
  std::vector<Rgb> colours;
  for (int k = 0; k < 18; ++k) colours.push_back({static_cast<std::uint8_t>(10 * k), 200, 255});
  // The small rectangle is 20 high and each ring takes two rows, so from k = 10 on the adjusted
  // rectangle is empty. The last one reaches past the left, top and right of the canvas, so
  // clipping is compared as well.
  for (const QRect& rect :
       {QRect(QPoint(10, 50), QPoint(1300, 1025)), QRect(3, 4, 30, 20), QRect(-30, -70, 1400, 200)}) {
    QImage nested = test_support::solid_image(1320, 1040, qRgb(0, 0, 0));
    draw_nested_outlines(nested, rect, 20, colours);
    QImage one_by_one = test_support::solid_image(1320, 1040, qRgb(0, 0, 0));
    for (int k = 0; k < 18; ++k)
      draw_rounded_rect_outline(one_by_one, rect.adjusted(k, k, -k, -k), 20, 1, colours[k]);
    EXPECT_EQ(max_difference(nested, one_by_one), 0) << rect.width();
  }
}

TEST(ShapesTest, CircularCropIsTransparentOutsideTheDisc) {
  const QImage disc = circular_crop(test_support::solid_image(80, 80, qRgb(10, 200, 30)));
  EXPECT_EQ(qAlpha(disc.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(disc.pixel(79, 79)), 0);
  EXPECT_EQ(disc.pixel(40, 40), qRgb(10, 200, 30));
  EXPECT_EQ(qAlpha(disc.pixel(0, 40)), 255);
  EXPECT_EQ(qAlpha(disc.pixel(40, 79)), 255);
}

TEST(PasteTest, MaskBlendsAllChannelsAndAlphaPasteUsesAlpha) {
  QImage target = test_support::solid_image(4, 1, qRgb(0, 0, 0));
  QImage mask(4, 1, QImage::Format_Grayscale8);
  for (int x = 0; x < 4; ++x) mask.setPixel(x, 0, qRgb(x * 85, x * 85, x * 85));
  paste_with_mask(target, test_support::solid_image(4, 1, qRgb(255, 255, 255)), {0, 0}, mask);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(qRed(target.pixel(x, 0)), x * 85);

  QImage canvas = test_support::solid_image(2, 1, qRgb(100, 100, 100));
  paste_over(canvas, test_support::solid_image(1, 1, qRgba(255, 0, 0, 128), QImage::Format_ARGB32), {1, 0});
  EXPECT_EQ(canvas.pixel(0, 0), qRgb(100, 100, 100));
  // Red at alpha 128 over grey 100 gives 128 + 100 * 127 / 255, about 178; green keeps only the
  // grey's share, about 50.
  EXPECT_NEAR(qRed(canvas.pixel(1, 0)), 178, 1);
  EXPECT_NEAR(qGreen(canvas.pixel(1, 0)), 50, 1);
}

TEST(OverlayTest, BlackAt180LeavesAbout75Of255) {
  QImage image = test_support::solid_image(3, 3, qRgb(255, 102, 0));
  overlay_colour(image, {0, 0, 0, 180});
  EXPECT_EQ(image.pixel(1, 1), qRgb(75, 30, 0));
}

TEST(CodecTest, SignaturesTellImagesFromPages) {
  using namespace std::string_literals;
  struct Case {
    std::string bytes;
    bool image;
  };
  // The s suffix keeps the bytes after an embedded zero, where a plain C string would end. The
  // AVIF entry is split because a hex escape takes in every hex digit that follows, and the f of
  // ftyp would otherwise join \x1C. RIFF alone does not make an image: the WEBP form passes and
  // the WAVE form does not.
  const Case cases[] = {
      {"\xFF\xD8\xFF\xE0rest"s, true},
      {"\x89PNG\r\n\x1A\nrest"s, true},
      {"GIF89a..."s, true},
      {"RIFF\x10\0\0\0WEBPVP8 "s, true},
      {"\0\0\0\x1C"
       "ftypavif"s,
       true},
      {"II*\0data"s, true},
      {"<!DOCTYPE html><html>"s, false},
      {"{\"status_code\": 34}"s, false},
      {"RIFF\x10\0\0\0WAVEfmt "s, false},
      {""s, false},
  };
  for (const auto& c : cases) EXPECT_EQ(looks_like_image(c.bytes), c.image) << c.bytes;
}

TEST(CodecTest, JpegAndPngRoundTripThroughFiles) {
  test_support::TempDir dir;
  const QImage poster = test_support::synthetic_poster(120, 80, 3);
  ASSERT_TRUE(save_jpeg(poster, dir / "a.jpg"));
  ASSERT_TRUE(save_png(poster, dir / "a.png"));
  const auto jpeg = load_image(dir / "a.jpg");
  const auto png = load_image(dir / "a.png");
  ASSERT_TRUE(jpeg && png);
  EXPECT_EQ(jpeg->size(), poster.size());
  EXPECT_EQ(to_rgb(*png), poster);
  std::string error;
  EXPECT_FALSE(decode_image("\xFF\xD8\xFF\xE0 broken", &error));
  EXPECT_FALSE(load_image(dir / "missing.jpg", &error));
}

QImage gradient(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.setPixel(x, y, qRgb(40 + 150 * x / width, 200 - 120 * y / height, 90));
  return image;
}

// Returns the average difference over the three colour channels and puts the largest single one in
// worst, which is reset on each call. The images must have the same size and at least one pixel,
// because only a's size is used and the sum is divided by its pixel count.
double mean_difference(const QImage& a, const QImage& b, int* worst) {
  double total = 0;
  *worst = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      for (int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)}) {
        total += std::abs(d);
        *worst = std::max(*worst, std::abs(d));
      }
    }
  return total / (3.0 * a.width() * a.height());
}

// Qt's own writer at the same quality, the reference for what JPEG keeps.
QImage through_qt_writer(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(IMAGE_QUALITY);
  EXPECT_TRUE(writer.write(to_rgb(image)));
  // Decoding with the same decode_image as the tested encoder's output leaves the two encoders as
  // the source of any difference.
  return to_rgb(*decode_image(std::string_view(bytes.constData(), bytes.size())));
}

// Baseline JPEG (a SOF0 frame, no progressive SOF2) that Qt reads back at the
// same size, close to the source and to what Qt's writer keeps; opaque and
// translucent sources, odd sizes and one pixel.
TEST(CodecTest, JpegIsBaselineAndKeepsSizeAndColours) {
  struct Case {
    QImage image;
    double mean_tolerance;
  };
  const Case cases[] = {
      {test_support::synthetic_poster(2024, 1524, 5), 1.0},
      {gradient(37, 23), 1.5},
      {test_support::solid_image(1, 1, qRgb(200, 30, 90)), 1.0},
      {test_support::solid_image(33, 20, qRgba(40, 160, 220, 255), QImage::Format_ARGB32), 1.0},
  };
  for (const auto& c : cases) {
    const QByteArray bytes = encode_jpeg(c.image);
    ASSERT_FALSE(bytes.isEmpty());
    const std::string_view view(bytes.constData(), bytes.size());
    EXPECT_TRUE(view.starts_with("\xFF\xD8\xFF"));
    EXPECT_NE(view.find("\xFF\xC0"), std::string_view::npos);
    // Inside coded scan data a JPEG writer puts 00 after an FF data byte, so searching the whole
    // stream does not mistake pixel data for the FF C2 marker.
    EXPECT_EQ(view.find("\xFF\xC2"), std::string_view::npos);
    const auto decoded = decode_image(view);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->size(), c.image.size());
    const QImage back = to_rgb(*decoded);
    int worst = 0;
    EXPECT_LE(mean_difference(back, to_rgb(c.image), &worst), c.mean_tolerance) << c.image.width();
    // This call overwrites worst, so the limit of 2 below applies to the difference from Qt's
    // writer and not to the loss against the source.
    EXPECT_LE(mean_difference(back, through_qt_writer(c.image), &worst), 0.05) << c.image.width();
    EXPECT_LE(worst, 2) << c.image.width();
  }
}

TEST(CodecTest, JpegFailsCleanlyOnABadTargetOrAnEmptyImage) {
  test_support::TempDir dir;
  const QImage poster = test_support::synthetic_poster(40, 30, 1);
  std::string error;
  EXPECT_FALSE(save_jpeg(poster, dir / "no such folder" / "a.jpg", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "no such folder"));
  // Cleared so that the message from the failed folder cannot satisfy the check on the empty
  // image.
  error.clear();
  EXPECT_TRUE(encode_jpeg(QImage()).isEmpty());
  EXPECT_FALSE(save_jpeg(QImage(), dir / "empty.jpg", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "empty.jpg"));
}

}  // namespace
}  // namespace vidorel::imaging
