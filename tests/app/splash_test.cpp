/*
 * Checks the start-up card, the colours and bar width it is painted with, and the placement of the
 * window revealed after it. Width, colours and placement are plain functions and are tested with
 * tables. Splash stands in front of a SplashWindow that may fade out or be destroyed elsewhere,
 * and its calls must stay harmless once the card is gone. The pixel checks rely on the fixed card
 * size of 520 by 420.
 */
#include "app/startup/splash.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "app/startup/reveal_placement.h"
#include "app/startup/splash_colours.h"
#include "app_test_support.h"

namespace vidorel::app {
namespace {

class SplashTest : public ::testing::Test {
 protected:
  QApplication& application_ = test_support::test_application();
  Splash splash_{bright_splash_colours(), QStringLiteral("example.org")};
};

TEST(SplashBarTest, WidthFollowsThePercentUpToTheTroughsEnd) {
  // The full bar is 346 pixels wide and fractions are cut off: 10 percent gives 34.6 and so 34, 60
  // percent gives 207.6 and so 207. Percents outside 0 to 100 are held at the ends.
  const struct {
    int percent, width;
  } cases[] = {{0, 0}, {-5, 0}, {10, 34}, {50, 173}, {60, 207}, {100, 346}, {150, 346}};
  for (const auto& c : cases) EXPECT_EQ(splash_bar_width(c.percent), c.width) << c.percent;
}

TEST(SplashColoursTest, DarkOnlyForAHexBackgroundSummingBelow400) {
  // The three channels are added up: #858585 gives 3 times 133, or 399, and is dark, while #868585
  // gives 400 and is not. Anything but a hash sign and six hex digits counts as bright, so even
  // "#000" and "black" do.
  const struct {
    const char* background;
    bool dark;
  } cases[] = {{"#2a2a2a", true},  {"#f3f6fa", false}, {"white", false},   {"#858585", true},
               {"#868585", false}, {"#000", false},    {"#00000g", false}, {"", false},
               {"#-10000", false}, {"black", false}};
  for (const auto& c : cases) {
    const SplashColours colours = splash_colours(QString::fromLatin1(c.background));
    EXPECT_EQ(colours.dark, c.dark) << c.background;
    EXPECT_EQ(colours.bg, c.dark ? QColor("#2a1f18") : QColor("#d35400")) << c.background;
  }
  // The QColor overload follows the same sum, here 3 times 42, or 126. An invalid colour counts as
  // bright.
  EXPECT_TRUE(splash_colours(QColor(0x2a, 0x2a, 0x2a)).dark);
  EXPECT_FALSE(splash_colours(QColor()).dark);
  const SplashColours dark = dark_splash_colours();
  EXPECT_EQ(dark.accent, QColor("#e67e22"));
  EXPECT_EQ(dark.card, QColor("#3d2a20"));
  const SplashColours bright = bright_splash_colours();
  EXPECT_EQ(bright.muted, QColor("#ffe4d4"));
  EXPECT_EQ(bright.card, QColor("#e85e0a"));
}

TEST_F(SplashTest, IsTheFramelessRoundedCard) {
  splash_.show();
  SplashWindow* window = splash_.window();
  ASSERT_TRUE(window);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->size(), QSize(520, 420));
  EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Vidorel - Quorvel"));
  // The corners are cut away, the middle and the edges' midpoints stay.
  const QRegion mask = window->mask();
  EXPECT_FALSE(mask.contains(QPoint(2, 2)));
  // The mirror image of the first point: 2 pixels in from the last column, 519, and the last row,
  // 419.
  EXPECT_FALSE(mask.contains(QPoint(517, 417)));
  EXPECT_TRUE(mask.contains(QPoint(260, 1)));
  EXPECT_TRUE(mask.contains(QPoint(1, 210)));
  EXPECT_EQ(window->status_text(), QStringLiteral("در حال بارگذاری..."));
  EXPECT_EQ(window->bar_width(), 0);
  // The painted card: the bar trough and the frame in their colours.
  const QImage image = window->grab().toImage();
  EXPECT_EQ(image.pixelColor(260, 200), QColor("#d35400"));
  // This point lies inside the bar's full reach, which runs from x = 87 to 432, so it shows the
  // trough only because the bar is still at 0.
  EXPECT_EQ(image.pixelColor(430, 324), QColor("#c04a00"));
  EXPECT_EQ(image.pixelColor(62, 390), QColor("#e85e0a"));
}

TEST_F(SplashTest, BarNeverMovesBackAndAnEmptyTextKeepsTheLine) {
  splash_.show();
  splash_.update_progress(60, QStringLiteral("ایجاد رابط کاربری..."));
  EXPECT_EQ(splash_.window()->bar_width(), 207);
  // 10 percent alone would give 34 pixels, but the bar holds the 207 it has reached.
  splash_.update_progress(10);
  EXPECT_EQ(splash_.window()->bar_width(), 207);
  EXPECT_EQ(splash_.window()->status_text(), QStringLiteral("ایجاد رابط کاربری..."));
  splash_.update_progress(120, QStringLiteral("آماده‌سازی نهایی..."));
  EXPECT_EQ(splash_.window()->bar_width(), 346);
  EXPECT_EQ(splash_.window()->status_text(), QStringLiteral("آماده‌سازی نهایی..."));
  const QImage image = splash_.window()->grab().toImage();
  // The filled part starts at x = 87 and is 346 pixels wide. Its last white pixel is at 432, and
  // the next one has the trough's colour again.
  EXPECT_EQ(image.pixelColor(87 + 345, 325), QColor("#ffffff"));
  EXPECT_EQ(image.pixelColor(87 + 346, 325), QColor("#c04a00"));
}

TEST_F(SplashTest, FadesOutOnTimersThenEveryCallDoesNothing) {
  splash_.show();
  QSignalSpy closed(&splash_, &Splash::closed);
  QSignalSpy shown(&splash_, &Splash::progress_shown);
  splash_.close();
  // The fade runs on the event loop: close() comes back with the card still there.
  EXPECT_TRUE(splash_.exists());
  // The card still exists here but is closing, so the update must be dropped without a
  // progress_shown signal.
  splash_.update_progress(90, QStringLiteral("late"));
  EXPECT_EQ(shown.count(), 0);
  ASSERT_TRUE(closed.wait(5000));
  EXPECT_FALSE(splash_.exists());
  EXPECT_EQ(splash_.window(), nullptr);
  splash_.update_progress(100, QStringLiteral("after"));
  splash_.close();
  // Showing a closed splash must not build a new card, and the second close() must not emit closed
  // again.
  splash_.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(closed.count(), 1);
  EXPECT_EQ(shown.count(), 0);
}

TEST_F(SplashTest, ACardDestroyedElsewhereMakesCallsNoOps) {
  splash_.show();
  // The card is deleted without Splash being told, so Splash has to notice on its own that its
  // window has gone.
  delete splash_.window();
  QSignalSpy closed(&splash_, &Splash::closed);
  splash_.update_progress(50, QStringLiteral("x"));
  splash_.close();
  // With no card left to fade, closed comes during close() itself, without the event loop.
  EXPECT_EQ(closed.count(), 1);
}

TEST(RevealPlacementTest, OpensWhollyInsideTheAvailableArea) {
  // The left edge is that of a centred 680-pixel window: (1920 - 680) / 2 = 620. The window itself
  // is 900 by 800 and centred in height: (1040 - 800) / 2 = 120. On 1024 pixels the left edge
  // would be 172 and the right one 1072, so it moves back to 1024 - 900 = 124. The minimum of 900
  // by 650 is cut to the area where it does not fit.
  const struct {
    QRect available;
    QRect geometry;
    QSize minimum;
  } cases[] = {
      // 1920 x 1080 with a 40-pixel task bar: left edge of a centred 680-pixel window.
      {{0, 0, 1920, 1040}, {620, 120, 900, 800}, {900, 650}},
      {{0, 0, 1920, 1080}, {620, 140, 900, 800}, {900, 650}},
      // 1366 x 768: the height shrinks to the area, the minimum still fits.
      {{0, 0, 1366, 728}, {343, 0, 900, 728}, {900, 650}},
      // A panel at the top moves the whole area down.
      {{0, 32, 1366, 736}, {343, 32, 900, 736}, {900, 650}},
      // 1024 x 600: moved left so its right edge stays on screen; the minimum height gives way.
      {{0, 0, 1024, 560}, {124, 0, 900, 560}, {900, 560}},
      // 800 x 600: neither minimum fits.
      {{0, 0, 800, 560}, {0, 0, 800, 560}, {800, 560}},
      // A second screen to the right.
      {{1920, 0, 1366, 728}, {2263, 0, 900, 728}, {900, 650}},
  };
  for (const auto& c : cases) {
    const RevealPlacement placement = reveal_placement(c.available);
    EXPECT_EQ(placement.geometry, c.geometry) << c.available.width() << "x" << c.available.height();
    EXPECT_EQ(placement.minimum, c.minimum) << c.available.width() << "x" << c.available.height();
    EXPECT_TRUE(c.available.contains(placement.geometry)) << c.available.width();
  }
}

}  // namespace
}  // namespace vidorel::app
