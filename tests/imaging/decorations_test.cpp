#include "imaging/decorations.h"

#include <gtest/gtest.h>

#include <set>

#include "common/resources.h"
#include "imaging_fixtures.h"
#include "temp_dir.h"

namespace vidorel::imaging {
namespace {

constexpr QRgb NEON = qRgb(0, 150, 255);

class DecorationsTest : public ::testing::Test {
 protected:
  void SetUp() override { common::set_resource_dir_for_testing(VIDOREL_SOURCE_DIR "/resources"); }
};

// Rows (in the decorated image) holding anything but the background in the
// badge's columns.
std::set<int> ink_rows(const QImage& image, QRgb background, int x0, int x1, int y0, int y1) {
  std::set<int> rows;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (image.pixel(x, y) != background) {
        rows.insert(y);
        break;
      }
  return rows;
}

TEST_F(DecorationsTest, NeonBorderPaintsBandAndCornerSquares) {
  const QImage thumb = test_support::solid_image(220, 330, qRgb(10, 20, 30));
  const QImage framed = add_neon_border(thumb, 8, {255, 0, 80});
  ASSERT_EQ(framed.size(), QSize(236, 346));
  const int W = 236, H = 346;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      // Outer 8 pixels, the thumbnail's first two and last rows and columns,
      // corner squares 17 × 17, 16 × 17, 17 × 16 and 16 × 16.
      const bool band = y <= 9 || y >= H - 9 || x <= 9 || x >= W - 9;
      const bool corner = (x <= 16 || x >= W - 16) && (y <= 16 || y >= H - 16);
      const QRgb expected = band || corner ? qRgb(255, 0, 80) : qRgb(10, 20, 30);
      ASSERT_EQ(framed.pixel(x, y), expected) << x << "," << y;
    }
}

TEST_F(DecorationsTest, BadgeAndFrameSizesOfADownloadedPoster) {
  const QImage poster = test_support::synthetic_poster(500, 750, 1);
  const QImage badge =
      add_logo_and_text(poster, logo_file(), std::string("quorvel.example"), "top-right", {60, 60});
  EXPECT_EQ(badge.size(), QSize(516, 766));
  EXPECT_EQ(add_neon_border(badge).size(), QSize(532, 782));
  EXPECT_EQ(badge.pixel(0, 0), NEON);
  EXPECT_EQ(badge.pixel(515, 765), NEON);
  // The logo sits at (W − 70, 10) before the frame: its centre is the logo's.
  const QImage logo = resize_lanczos(*load_image(logo_file()), 60, 60);
  EXPECT_EQ(badge.pixel(430 + 8 + 30, 10 + 8 + 30), to_rgb(logo).pixel(30, 30));
  EXPECT_NE(badge.pixel(430 + 8 + 30, 10 + 8 + 30), poster.pixel(430 + 30, 10 + 30));
}

TEST_F(DecorationsTest, WithoutSiteCaptionTheSystemCaptionMovesUpOneRow) {
  const QRgb grey = qRgb(50, 50, 50);
  const QImage plain = test_support::solid_image(500, 750, grey);
  test_support::TempDir dir;
  const auto missing_logo = dir / "i.png";
  const QImage with = add_logo_and_text(plain, missing_logo, std::string("quorvel.example"));
  const QImage without = add_logo_and_text(plain, missing_logo, std::nullopt);
  // Columns under the (missing) logo, rows from the logo's top to well below the captions.
  const auto rows_with = ink_rows(with, grey, 300, 507, 18, 140);
  const auto rows_without = ink_rows(without, grey, 300, 507, 18, 140);
  ASSERT_FALSE(rows_without.empty());
  // Captions start at y = 72 (second at 90) before the frame adds 8; the
  // outline reaches one pixel above.
  EXPECT_GE(*rows_with.begin(), 72 + 8 - 1);
  EXPECT_GE(*rows_without.begin(), 72 + 8 - 1);
  for (int row : rows_without) EXPECT_TRUE(rows_with.count(row + 18)) << row;
  EXPECT_LT(*rows_with.begin(), *rows_without.begin() + 18);
  // Nothing of the logo is drawn.
  EXPECT_TRUE(ink_rows(without, grey, 438, 498, 18, 70).empty());
}

TEST_F(DecorationsTest, PositionsPutTheLogoInItsCorner) {
  const QRgb grey = qRgb(50, 50, 50);
  struct Case {
    const char* position;
    QPoint logo_centre;  // in the framed image
  };
  for (const Case& c : {Case{"top-right", {8 + 430 + 30, 8 + 40}}, Case{"top-left", {8 + 40, 8 + 40}},
                        Case{"bottom-right", {8 + 430 + 30, 8 + 680 + 30}},
                        Case{"bottom-left", {8 + 40, 8 + 710}}, Case{"middle", {8 + 40, 8 + 40}}}) {
    const QImage badge =
        add_logo_and_text(test_support::solid_image(500, 750, grey), logo_file(), std::nullopt, c.position);
    EXPECT_NE(badge.pixel(c.logo_centre), grey) << c.position;
  }
}

TEST_F(DecorationsTest, AccentColoursComeFromThePaletteAndVary) {
  constexpr Rgb palette[] = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
  std::set<int> seen;
  for (int i = 0; i < 200; ++i) seen.insert(pick_accent(palette).r);
  EXPECT_EQ(seen, (std::set<int>{1, 2, 3}));
}

}  // namespace
}  // namespace vidorel::imaging
