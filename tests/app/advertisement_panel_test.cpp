#include "app/cards/advertisement_panel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QUrl>
#include <cstdlib>

#include "app/main_window/main_window.h"
#include "app/qt_text.h"
#include "app/style/theme.h"
#include "app/style/theme_looks.h"
#include "app/windows/web_links.h"
#include "app_test_support.h"
#include "common/install_config.h"

namespace vidorel::app {
namespace {

constexpr const char* SITE = "https://vidorel.example";
constexpr const char* DOWNLOAD_PAGE = "https://vidorel.example/vidorel";

// A link whose text fills the first lines, so the middle of the first line is on it.
QString long_link(const QString& href) {
  // The two-argument arg() fills both markers in one pass, so a percent sequence inside href is
  // not taken for a marker.
  return QStringLiteral("<p><a href=\"%1\">%2</a></p>").arg(href, QStringLiteral("لینک تبلیغ ").repeated(24));
}

// Whether the area holds a pixel close to the colour (glyph cores of bold text).
bool holds_colour(const QImage& image, const QRect& area, const QColor& colour) {
  // The tolerance is the sum over the three channels, so a pixel that is off by 8 in red, green
  // and blue (8 + 8 + 8 = 24) still counts.
  return test_support::area_holds_colour(image, area, colour, 24);
}

class AdvertisementPanelTest : public ::testing::Test {
 protected:
  // Members are initialised before this body runs, so original_ already holds the untouched config
  // when the changed copy is installed.
  AdvertisementPanelTest() {
    auto config = original_;
    config.publisher_site = SITE;
    common::set_install_config(config);
  }
  // Runs after the test body, when its local panels are gone, and also after a failed assertion,
  // so a dark theme or a cleared site never reaches the next test.
  ~AdvertisementPanelTest() override {
    apply_theme(Theme::light);
    common::set_install_config(original_);
  }

  // A panel as the side panel holds it, on screen.
  static void show(AdvertisementPanel& panel, const QString& html) {
    panel.set_html(html);
    panel.resize(340, 260);
    panel.show();
    // ASSERT_TRUE returns from this helper only; the calling test goes on after a failure here.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
  }
  static void click(QWidget* widget, QPoint at) { QTest::mouseClick(widget, Qt::LeftButton, {}, at); }
  // A point on the first line of the label's text.
  static QPoint first_line(QLabel* label) {
    const QRect inside = label->contentsRect();
    // Half a line height below the top edge, plus one: with a font height of 16 this is 9 pixels
    // down.
    return {inside.center().x(), inside.top() + label->fontMetrics().height() / 2 + 1};
  }

  // Declared first because Qt needs the application object before a widget is made.
  QApplication& application_ = test_support::test_application();
  const common::InstallConfig original_ = common::install_config();
  QList<QUrl> opened_;
  // The callback appends to opened_, which is declared earlier and therefore outlives the browser_
  // that uses it.
  ScopedBrowser browser_{[this](const QUrl& url) { opened_ << url; }};
};

TEST_F(AdvertisementPanelTest, ShowsTheFragmentOrThePlainLabel) {
  AdvertisementPanel panel;
  const QString fragment =
      QStringLiteral("<p><b>Hallo</b> – آگهی<br><a href=\"https://ads.example/x\">mehr</a></p>");
  show(panel, fragment);
  QLabel* label = panel.label();
  EXPECT_EQ(panel.objectName(), QStringLiteral("ad_frame"));
  EXPECT_EQ(label->objectName(), QStringLiteral("ad_label"));
  EXPECT_EQ(label->text(), fragment);
  EXPECT_EQ(label->textFormat(), Qt::RichText);
  EXPECT_FALSE(panel.shows_plain_label());
  EXPECT_TRUE(label->textInteractionFlags() & Qt::LinksAccessibleByMouse);
  EXPECT_EQ(panel.cursor().shape(), Qt::PointingHandCursor);
  // 6 pixels in from each edge of the frame.
  EXPECT_EQ(label->geometry(), panel.contentsRect().adjusted(6, 6, -6, -6));

  // Nothing to render: the plain label names the program and the site.
  show(panel, QStringLiteral("  "));
  EXPECT_TRUE(panel.shows_plain_label());
  EXPECT_EQ(label->textFormat(), Qt::PlainText);
  EXPECT_EQ(label->text(), QStringLiteral("Vidorel – vidorel.example"));
  EXPECT_EQ(label->font().family(), QStringLiteral("Segoe UI"));
  EXPECT_EQ(label->font().pointSize(), 9);
  EXPECT_TRUE(label->font().bold());
  // In the look's link colour, which reads on the panel where orange did not.
  EXPECT_EQ(label->palette().color(QPalette::WindowText),
            QColor(QString::fromLatin1(look_of(current_theme()).link)));
  // 8 pixels from the sides, 6 from top and bottom.
  EXPECT_EQ(label->mapTo(&panel, label->contentsRect().topLeft()),
            panel.contentsRect().topLeft() + QPoint(8, 6));
  click(label, label->rect().center());
  EXPECT_EQ(opened_, QList<QUrl>{QUrl(QString::fromLatin1(DOWNLOAD_PAGE))})
      << "a click opens the download page";

  // A fragment again: the HTML label comes back.
  show(panel, fragment);
  EXPECT_FALSE(panel.shows_plain_label());
  EXPECT_EQ(label->textFormat(), Qt::RichText);
}

TEST_F(AdvertisementPanelTest, ALinkOpensOnlyWhenItIsAWebAddress) {
  const struct {
    const char* href;
    bool opens;
  } links[] = {
      {"file:///etc/passwd", false},       {"javascript:alert(1)", false},     {"ftp://ads.example/x", false},
      {"https://ads.example/offer", true}, {"http://ads.example/plain", true},
  };
  for (const auto& link : links) {
    // The list is shared by the whole test, so it is emptied for each link, or an accepted address
    // would count against the next case.
    opened_.clear();
    AdvertisementPanel panel;
    show(panel, long_link(QString::fromLatin1(link.href)));
    // The click lands on the link itself. A refused link must leave the list empty, so it may not
    // fall back to the download page as a click beside the links does.
    click(panel.label(), first_line(panel.label()));
    if (link.opens)
      EXPECT_EQ(opened_, QList<QUrl>{QUrl(QString::fromLatin1(link.href))}) << link.href;
    else
      EXPECT_TRUE(opened_.isEmpty()) << link.href << " opened " << opened_.value(0).toString().toStdString();
  }
}

TEST_F(AdvertisementPanelTest, AClickBesideTheLinksOpensTheDownloadPage) {
  AdvertisementPanel panel;
  show(panel, QStringLiteral("<p><b>Vidorel</b><br><a href=\"https://ads.example/x\">x</a></p>"));
  QLabel* label = panel.label();
  // Below the text, and on the frame's own edge.
  click(label, QPoint(label->width() / 2, label->height() - 4));
  // The label starts 6 pixels inside the frame, so the point (2, 2) reaches the panel and not the
  // label. Each of the two clicks must add one entry.
  click(&panel, QPoint(2, 2));
  EXPECT_EQ(opened_, (QList<QUrl>{QUrl(QString::fromLatin1(DOWNLOAD_PAGE)),
                                  QUrl(QString::fromLatin1(DOWNLOAD_PAGE))}));
  // The right button opens nothing.
  opened_.clear();
  QTest::mouseClick(label, Qt::RightButton, {}, QPoint(label->width() / 2, label->height() - 4));
  EXPECT_TRUE(opened_.isEmpty());

  // Without a site there is no page: nothing opens, and no hand cursor.
  auto config = original_;
  config.publisher_site.clear();
  common::set_install_config(config);
  // A new panel is made after the site is cleared, so the check does not depend on an existing
  // panel noticing a config change.
  AdvertisementPanel bare;
  show(bare, QStringLiteral("<p><b>Vidorel</b></p>"));
  click(bare.label(), QPoint(bare.label()->width() / 2, bare.label()->height() - 4));
  EXPECT_TRUE(opened_.isEmpty());
  EXPECT_NE(bare.cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(AdvertisementPanelTest, FollowsTheThemeInForce) {
  // Every look draws the panel from its table; the dark one is dark too.
  const Theme looks[] = {Theme::light, Theme::web, Theme::dark, Theme::light};
  AdvertisementPanel panel;
  show(panel, QStringLiteral(
                  "<p><b>VIDOREL VIDOREL</b><br><a href=\"https://ads.example/x\"><b>LINK LINK</b></a></p>"));
  QLabel* label = panel.label();
  for (const Theme theme : looks) {
    apply_theme(theme);
    const ThemeLook& table = look_of(theme);
    const struct {
      const char* background;
      const char* border;
      const char* text;
      const char* link;
    } look{table.panel, table.panel_border, table.panel_text, table.link};
    if (theme == Theme::dark) {
      EXPECT_LT(QColor(QString::fromLatin1(look.background)).lightness(), 80);
    }
    const QImage image = panel.grab().toImage();
    EXPECT_EQ(image.pixelColor(0, 0), QColor(QString::fromLatin1(look.border))) << look.background;
    EXPECT_EQ(image.pixelColor(3, 3), QColor(QString::fromLatin1(look.background)));
    EXPECT_EQ(image.pixelColor(label->geometry().center().x(), label->geometry().bottom() - 2),
              QColor(QString::fromLatin1(look.background)));
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(QString::fromLatin1(look.text)));
    // The text and the link are drawn in the look's colour.
    const int line = label->fontMetrics().height() + 4;
    const QRect text_lines(label->geometry().left(), label->geometry().top(), label->width(), 2 * line);
    EXPECT_TRUE(holds_colour(image, text_lines, QColor(QString::fromLatin1(look.text)))) << look.text;
    const QRect link_line = text_lines.adjusted(0, line, 0, 0);
    EXPECT_TRUE(holds_colour(image, link_line, QColor(QString::fromLatin1(look.link))))
        << "link " << look.link;
  }
}

TEST_F(AdvertisementPanelTest, TheMainWindowPutsItUnderTheLogCard) {
  MainWindow window;
  window.resize(1020, 750);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  auto* log_card = window.findChild<QWidget*>(QStringLiteral("log_card"));
  ASSERT_NE(log_card, nullptr);
  const auto panels = window.findChildren<AdvertisementPanel*>();
  ASSERT_EQ(panels.size(), 1);
  AdvertisementPanel* panel = panels.front();
  EXPECT_EQ(panel->parentWidget()->objectName(), QStringLiteral("side_panel"));
  // Nothing shows before its content comes, yet the log card already has its final height.
  EXPECT_FALSE(panel->isVisible());
  const QRect log_before = log_card->geometry();
  const QRect panel_place = panel->geometry();
  EXPECT_EQ(panel_place.top(), log_before.bottom() + 1 + 4);

  window.set_advertisement_html(QStringLiteral("<p>one</p>"));
  window.set_advertisement_html(QStringLiteral("<p>two</p>"));
  QCoreApplication::processEvents();
  EXPECT_EQ(window.findChildren<AdvertisementPanel*>().size(), 1) << "made once";
  EXPECT_TRUE(panel->isVisible());
  EXPECT_EQ(panel->label()->text(), QStringLiteral("<p>two</p>"));
  EXPECT_EQ(log_card->geometry(), log_before);
  EXPECT_EQ(panel->geometry(), panel_place);
}

}  // namespace
}  // namespace vidorel::app
