/*
 * Drives the real look of the application and judges it from pixels: widgets are shown, grabbed
 * into an image, and sampled at points where a fill, a background or a text colour must appear.
 * The look belongs to the whole application, so a switch reaches windows already open as well as
 * later ones, and the fixture puts the light look back around its tests. A typical test switches
 * the look, takes a new picture, and then works out widget positions from the same layout. The
 * remaining tests read widget properties, fonts and word rules without a picture.
 */
#include "app/style/theme.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>
#include <cstdlib>
#include <memory>

#include "app/main_window/main_window.h"
#include "app/style/app_style.h"
#include "app/style/style_roles.h"
#include "app_test_support.h"
#include "temp_dir.h"

namespace vidorel::app {
namespace {

// The order matters: buttons are built in it and picked by index, so buttons[0] is "primary" and
// buttons[3] is "danger". The expected fills of the light look follow the same order.
constexpr const char* STYLES[] = {"primary", "secondary", "info", "danger", "success", "warning"};
// Labels are built in this order and picked by index: labels[0] is "title", labels[4] is "muted".
constexpr const char* ROLES[] = {"title", "heading", "caption", "label", "muted"};

// A new look changes sizes; the layouts catch up in the event loop.
QWidget& laid_out(QWidget& window) {
  // Without this pass a picture could hold the new colours on the old geometry, and positions read
  // afterwards would not fit it.
  QCoreApplication::processEvents();
  return window;
}

// A plain window: a card holding a label of each main role and a button of each style.
struct SampleWindow {
  // Every widget hangs below the window through Qt's parent links, so the raw pointers kept here
  // are valid as long as the window lives and are not deleted by hand.
  SampleWindow() {
    window.setObjectName(QStringLiteral("sample"));
    auto* frame = new QWidget(&window);
    frame->setObjectName(QStringLiteral("main_frame"));
    window.setCentralWidget(frame);
    auto* outer = new QVBoxLayout(frame);
    // This margin leaves a 20 pixel strip of bare window around the card. The tests sample the
    // window background there, at 4 pixels from a corner.
    outer->setContentsMargins(20, 20, 20, 20);
    card = make_card("sample_card", 12, frame);
    outer->addWidget(card);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(12, 12, 12, 12);
    for (const char* role : ROLES) {
      auto* label = make_role_label(QStringLiteral("▉▉ نمونه"), role, card);
      labels.push_back(label);
      layout->addWidget(label);
    }
    // The row has no parent yet; it joins the card's layout further down, once it is filled. The
    // buttons already have the card as their parent.
    auto* row = new QHBoxLayout();
    for (const char* style : STYLES) {
      auto* button = make_button(QStringLiteral("ساخت"), style, card);
      buttons.push_back(button);
      row->addWidget(button);
    }
    check = new QCheckBox(QStringLiteral("ذخیره تیزر‌ها"), card);
    // Checked, so that the indicator is drawn in its filled state and its middle can be compared
    // with the expected mark colour.
    check->setChecked(true);
    layout->addWidget(check);
    // Each button at its own size: alike buttons are alike to the pixel.
    row->addStretch(1);
    layout->addLayout(row);
    window.resize(640, 360);
    window.show();
  }

  // Take the picture before asking for positions: this call lets the layout settle, and area()
  // then reads the geometry that the picture shows.
  QImage shot() { return laid_out(window).grab().toImage(); }
  // The picture starts at the window's top left corner, so a rectangle in window coordinates also
  // serves as one in image pixels. That holds while one widget unit is one image pixel.
  QRect area(const QWidget* widget) const { return {widget->mapTo(&window, QPoint(0, 0)), widget->size()}; }
  // A point of the card's own background, inside its padding.
  QColor card_colour(const QImage& image) const {
    // The card's layout keeps 12 pixels free at the top, so 5 pixels down is still above the first
    // label. The horizontal middle stays clear of the corners.
    return image.pixelColor(area(card).center().x(), area(card).top() + 5);
  }
  // A point of a button's fill, left of its text and clear of its border and corners.
  QColor button_colour(const QImage& image, const QPushButton* button) const {
    const QRect rect = area(button);
    return image.pixelColor(rect.left() + 5, rect.center().y());
  }

  // The middle of the check box's indicator.
  QColor mark_colour(const QImage& image) const {
    // The style places the indicator from the widget's size and state, so the option is filled
    // from the live check box. The resulting rectangle is in the check box's own coordinates and
    // has to be mapped to the window before the picture is read.
    QStyleOptionButton option;
    option.initFrom(check);
    const QRect indicator = check->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, check);
    return image.pixelColor(check->mapTo(&window, indicator.center()));
  }

  QMainWindow window;
  QFrame* card = nullptr;
  QCheckBox* check = nullptr;
  std::vector<QLabel*> labels;
  std::vector<QPushButton*> buttons;
};

// Whether the area holds a pixel of the colour: glyph cores are drawn in the
// text colour itself.
bool shows_colour(const QImage& image, const QRect& area, const QColor& colour) {
  return test_support::area_holds_colour(image, area, colour, 6);
}

// The look outlives a single test because it is set on the application. Setting light before a
// test gives a known start, and setting it afterwards keeps a dark or web look from leaking into
// the next one.
class ThemeTest : public ::testing::Test {
 protected:
  void SetUp() override { apply_theme(Theme::light); }
  void TearDown() override { apply_theme(Theme::light); }

  // Fetched while the fixture is constructed, hence before SetUp() first applies a theme and
  // before a test body creates a widget.
  QApplication& application_ = test_support::test_application();
};

// One row of expected colours for a look. The title and muted colours are searched for inside a
// label's area, because the edges of letters are blended; the others are compared at a single
// pixel.
struct ThemeColours {
  Theme theme;
  const char* window;
  const char* card;
  const char* title;
  const char* muted;
  const char* primary;
  const char* danger;
  const char* mark;
};
// The light look's button fills are the fixed palette of the rounded buttons;
// the web look is the blue "cosmo"-like one; the dark look is dark.
constexpr ThemeColours THEME_COLOURS[] = {
    {Theme::web, "#ffffff", "#f8f9fa", "#373a3c", "#868e96", "#2780e3", "#ff0039", "#2780e3"},
    {Theme::dark, "#222222", "#303030", "#ffffff", "#adb5bd", "#375a7f", "#e74c3c", "#00bc8c"},
    {Theme::light, "#f3f6fa", "#ffffff", "#2c3e50", "#7f8c8d", "#6c47d9", "#e74c3c", "#6c47d9"},
};

// One window stays open through all the switches, so this covers restyling of existing widgets
// rather than the creation of new ones. In each look the six fills are also compared in pairs, 15
// pairs in all, so two styles cannot fall together unnoticed.
TEST_F(ThemeTest, EverySwitchRestylesTheOpenWindowAndItsButtons) {
  SampleWindow sample;
  // This first picture is in the light look. The table starts with web and ends with light, so
  // each step is a real change; with light as the first row the comparison below would fail.
  QImage before = sample.shot();
  for (const auto& expected : THEME_COLOURS) {
    SCOPED_TRACE(expected.window);
    apply_theme(expected.theme);
    EXPECT_EQ(current_theme(), expected.theme);
    const QImage image = sample.shot();
    EXPECT_NE(image, before);
    before = image;

    // The palette, the helper function and the painted window must agree on one colour. The pixel
    // is taken near the bottom left corner, in the margin outside the card.
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(expected.window));
    EXPECT_EQ(window_background(), QColor(expected.window));
    EXPECT_EQ(image.pixelColor(4, image.height() - 4), QColor(expected.window));
    EXPECT_EQ(sample.card_colour(image), QColor(expected.card));
    EXPECT_TRUE(shows_colour(image, sample.area(sample.labels[0]), QColor(expected.title)));
    EXPECT_TRUE(shows_colour(image, sample.area(sample.labels[4]), QColor(expected.muted)));
    EXPECT_EQ(sample.button_colour(image, sample.buttons[0]), QColor(expected.primary));
    EXPECT_EQ(sample.button_colour(image, sample.buttons[3]), QColor(expected.danger));
    EXPECT_EQ(sample.mark_colour(image), QColor(expected.mark));
    // The six styles stay six looks.
    for (std::size_t i = 0; i < sample.buttons.size(); ++i)
      for (std::size_t j = i + 1; j < sample.buttons.size(); ++j)
        EXPECT_NE(sample.button_colour(image, sample.buttons[i]),
                  sample.button_colour(image, sample.buttons[j]))
            << STYLES[i] << " and " << STYLES[j];
  }
}

// No switch is needed here, as the fixture has already applied the light look before the window is
// built.
TEST_F(ThemeTest, TheLightLookGivesTheButtonsTheirFixedPalette) {
  SampleWindow sample;
  // The green and the orange are darkened within their hue so that white
  // labels on them read at 3:1.
  const char* fills[] = {"#6c47d9", "#e8ecf1", "#3498db", "#e74c3c", "#219a52", "#c87f0a"};
  const QImage image = sample.shot();
  for (std::size_t i = 0; i < sample.buttons.size(); ++i)
    EXPECT_EQ(sample.button_colour(image, sample.buttons[i]), QColor(fills[i])) << STYLES[i];
  // The roles' colours of the light look.
  const char* colours[] = {"#2c3e50", "#2c3e50", "#34495e", "#2c3e50", "#7f8c8d"};
  // The colours follow the order of ROLES. Title, heading and label share #2c3e50, so this does
  // not tell those three apart.
  for (std::size_t i = 0; i < sample.labels.size(); ++i)
    EXPECT_TRUE(shows_colour(image, sample.area(sample.labels[i]), QColor(colours[i]))) << ROLES[i];
}

// Each button is compared with itself at rest in the same look, so the test asks for a darker fill
// without fixing its value. A fill that stays the same fails too, as the comparison is strict.
TEST_F(ThemeTest, PressedButtonsDarkenInEveryStyle) {
  SampleWindow sample;
  for (const Theme theme : {Theme::light, Theme::web, Theme::dark}) {
    apply_theme(theme);
    const QImage rest = sample.shot();
    // setDown() gives the pressed look without a click, so no clicked signal is emitted.
    for (auto* button : sample.buttons) button->setDown(true);
    const QImage pressed = sample.shot();
    for (std::size_t i = 0; i < sample.buttons.size(); ++i) {
      const QColor up = sample.button_colour(rest, sample.buttons[i]);
      const QColor down = sample.button_colour(pressed, sample.buttons[i]);
      EXPECT_LT(down.lightness(), up.lightness()) << STYLES[i];
    }
    // Released again, otherwise the "rest" picture of the next look would show pressed buttons and
    // nothing would seem to darken.
    for (auto* button : sample.buttons) button->setDown(false);
  }
}

// Whole button areas are compared here, not single pixels, so text, border and corners count as
// well. This works because all buttons carry the same text and the stretch in their row leaves
// them at their own size; images of different sizes would never be equal.
TEST_F(ThemeTest, DisabledButtonsLookDisabledAndAlikeInEveryStyle) {
  SampleWindow sample;
  for (const Theme theme : {Theme::light, Theme::web, Theme::dark}) {
    apply_theme(theme);
    const QImage enabled = sample.shot();
    for (auto* button : sample.buttons) button->setEnabled(false);
    const QImage disabled = sample.shot();
    const QImage first = disabled.copy(sample.area(sample.buttons[0]));
    for (std::size_t i = 0; i < sample.buttons.size(); ++i) {
      const QRect area = sample.area(sample.buttons[i]);
      EXPECT_NE(enabled.copy(area), disabled.copy(area)) << STYLES[i];
      EXPECT_EQ(disabled.copy(area), first) << STYLES[i] << " differs from primary when disabled";
    }
    // Enabled again so that the next look starts from a true "enabled" picture.
    for (auto* button : sample.buttons) button->setEnabled(true);
  }
}

// The two looks nearly swap their colours, which makes leftovers visible. A window still in the
// web look would read #ffffff instead of #f3f6fa, and a card still in it #f8f9fa instead of
// #ffffff.
TEST_F(ThemeTest, WebThenLightReturnsTheLightBackgrounds) {
  SampleWindow sample;
  apply_theme(Theme::web);
  QImage image = sample.shot();
  EXPECT_EQ(image.pixelColor(4, 4), QColor("#ffffff"));
  EXPECT_EQ(sample.card_colour(image), QColor("#f8f9fa"));
  apply_theme(Theme::light);
  image = sample.shot();
  EXPECT_EQ(image.pixelColor(4, 4), QColor("#f3f6fa"));
  EXPECT_EQ(sample.card_colour(image), QColor("#ffffff"));
  EXPECT_EQ(window_background(), QColor("#f3f6fa"));
}

// Applying a look again must change nothing: not the picture, not the installed style sheet, not
// the palette. The installed sheet must also equal what style_sheet() returns for that look, so
// nothing is appended on repeated switches.
TEST_F(ThemeTest, TheSameThemeTwiceGivesTheSameLook) {
  SampleWindow sample;
  for (const Theme theme : {Theme::dark, Theme::web, Theme::light}) {
    apply_theme(theme);
    const QImage once = sample.shot();
    const QString sheet = application_.styleSheet();
    const QPalette palette = QApplication::palette();
    apply_theme(theme);
    EXPECT_EQ(sample.shot(), once);
    EXPECT_EQ(application_.styleSheet(), sheet);
    EXPECT_EQ(QApplication::palette(), palette);
    EXPECT_EQ(style_sheet(theme), sheet);
  }
}

TEST_F(ThemeTest, AWindowOpenedAfterASwitchTakesTheNewLook) {
  // Here the switch comes before the window exists, the opposite order to the tests above.
  apply_theme(Theme::dark);
  SampleWindow sample;
  const QImage image = sample.shot();
  EXPECT_EQ(image.pixelColor(4, 4), QColor("#222222"));
  EXPECT_EQ(sample.card_colour(image), QColor("#303030"));
  EXPECT_EQ(sample.button_colour(image, sample.buttons[0]), QColor("#375a7f"));
  const QColor background = window_background();
  // A rough check for "dark" on the sum of the three channels, which can reach 765. #222222 gives
  // 3 * 34 = 102, while the light look's #f3f6fa gives 739.
  EXPECT_LT(background.red() + background.green() + background.blue(), 400);
}

struct WordCase {
  const char* text;
  PlainButtonLook look;
};
// The rows mix symbols, surrounding spaces and words. The fourth holds both a saving word and a
// deleting word, and the deleting one must win, so that a destructive button is not painted as a
// harmless one.
constexpr WordCase WORD_CASES[] = {
    {"🗑 پاک کردن همه", PlainButtonLook::danger},
    {"💾 ذخیره", PlainButtonLook::success},
    {"🔄", PlainButtonLook::ordinary},
    {"ذخیره و حذف", PlainButtonLook::danger},
    {"  ⬇️ دانلود  ", PlainButtonLook::success},
    {"ساخت پوشه", PlainButtonLook::success},
    {"⚠️ خطر", PlainButtonLook::danger},
    {"باشه", PlainButtonLook::ordinary},
    {"", PlainButtonLook::ordinary},
};

// A plain TEST without the theme fixture: the look of a button is decided from its text alone,
// whatever theme is set.
TEST(PlainButtonLookTest, DangerWordsComeBeforeSuccessWords) {
  for (const auto& word_case : WORD_CASES)
    EXPECT_EQ(plain_button_look(QString::fromUtf8(word_case.text)), word_case.look) << word_case.text;
}

TEST_F(ThemeTest, PlainButtonsOfDialogsTakeTheWordColoursInTheLightLook) {
  // The dialog opens after the switch, as a message box does.
  apply_theme(Theme::light);
  QDialog dialog;
  auto* layout = new QHBoxLayout(&dialog);
  auto* clear = new QPushButton(QStringLiteral("🗑 پاک کردن همه"), &dialog);
  auto* save = new QPushButton(QStringLiteral("💾 ذخیره"), &dialog);
  auto* again = new QPushButton(QStringLiteral("🔄"), &dialog);
  // The text holds a danger word, but this button has a named style. Its fill below must be that
  // of "primary", so words count for plain buttons only.
  auto* styled = make_button(QStringLiteral("🗑 پاک"), "primary", &dialog);
  for (auto* button : {clear, save, again, styled}) layout->addWidget(button);
  dialog.show();
  // Grabs the dialog anew on every call, so the result belongs to the look set at that moment and
  // not to an earlier picture.
  const auto fill = [&dialog](QPushButton* button) {
    const QImage image = dialog.grab().toImage();
    return image.pixelColor(button->mapTo(&dialog, QPoint(5, button->height() / 2)));
  };
  EXPECT_EQ(clear->property("plainLook").toString(), QStringLiteral("danger"));
  EXPECT_EQ(fill(clear), QColor("#fbeeea"));
  EXPECT_EQ(fill(save), QColor("#eafaf1"));
  EXPECT_EQ(fill(again), QColor("#f3f6fa"));
  EXPECT_EQ(fill(styled), QColor("#6c47d9"));

  // A label changed while the dialog is open is read again at the next switch.
  again->setText(QStringLiteral("حذف"));
  // The button was ordinary when the dialog opened and now carries a danger word. In the web look
  // danger and success buttons share a fill, so the comparison with the save button shows the new
  // reading; the light look then gives the danger fill itself.
  apply_theme(Theme::web);
  EXPECT_EQ(fill(again), fill(save));
  apply_theme(Theme::light);
  EXPECT_EQ(fill(again), QColor("#fbeeea"));
  // The dark look gives every plain button its one base style.
  apply_theme(Theme::dark);
  EXPECT_EQ(fill(clear), QColor("#38404a"));
  EXPECT_EQ(fill(save), QColor("#38404a"));
}

TEST_F(ThemeTest, ColoursThatCallersStillPassBecomeRoles) {
  // Owns all the labels made below and is never shown; the test reads properties and style sheets,
  // not pixels.
  QWidget parent;
  struct Case {
    const char* colour;
    const char* role;
  };
  const Case cases[] = {
      {"#2c3e50", "label"},   {MUTED_COLOUR, "muted"}, {CHOSEN_COLOUR, "chosen"},
      {"#34495e", "caption"}, {"#95a5a6", "hint"},     {"#3498DB", "link"},
  };
  for (const auto& c : cases) {
    // A label that carried a colour of its own gives it up for the role's.
    auto* label = new QLabel(QStringLiteral("x"), &parent);
    // This colour belongs to no role and so lands in the label's own style sheet. The next call
    // has to empty that sheet, since a colour set on the widget itself would win over the role's.
    set_label_colour(label, "#123456");
    set_label_colour(label, c.colour);
    EXPECT_EQ(label->property("role").toString(), QString::fromLatin1(c.role)) << c.colour;
    EXPECT_TRUE(label->styleSheet().isEmpty()) << c.colour;
  }
  // The status icon turns green and back, keeping its own role at rest.
  auto* icon = make_role_label(QStringLiteral("📄"), "status_icon", &parent);
  set_label_colour(icon, CHOSEN_COLOUR);
  EXPECT_EQ(icon->property("role").toString(), QStringLiteral("chosen"));
  // The muted colour gives an ordinary label the role "muted", as in the table above, but a status
  // icon goes back to "status_icon". The icon's resting role therefore has to survive the time it
  // spends as "chosen".
  set_label_colour(icon, MUTED_COLOUR);
  EXPECT_EQ(icon->property("role").toString(), QStringLiteral("status_icon"));
  // A colour of no role stays on the label.
  auto* odd = new QLabel(QStringLiteral("x"), &parent);
  set_label_colour(odd, "#123456");
  // Reading a dynamic property that was never set gives an invalid value, which counts as null.
  EXPECT_TRUE(odd->property("role").isNull());
  EXPECT_TRUE(odd->styleSheet().contains(QStringLiteral("#123456")));
  // Unknown button styles are "primary".
  EXPECT_EQ(make_button(QStringLiteral("x"), "bogus", &parent)->property("buttonStyle").toString(),
            QStringLiteral("primary"));
}

TEST_F(ThemeTest, TheTickKeepsTheStatusIconsSize) {
  SampleWindow sample;
  auto* icon = make_role_label(QStringLiteral("📄"), "status_icon", sample.card);
  auto* muted = make_role_label(QStringLiteral("x"), "muted", sample.card);
  set_label_colour(icon, CHOSEN_COLOUR);
  // These labels were added after the window was shown and are not shown themselves. Polishing by
  // hand makes Qt apply the style sheet's font now; without it font() could still return the
  // inherited one.
  icon->ensurePolished();
  muted->ensurePolished();
  // The icon has the role "chosen" at this point, yet must keep 12 points. The muted label at 10
  // points shows that the sizes do differ between roles.
  EXPECT_EQ(icon->font().pointSize(), 12);
  EXPECT_EQ(muted->font().pointSize(), 10);
  EXPECT_EQ(icon->font().family(), app_font_family());
}

// VIDOREL_SCREENSHOT_DIR keeps a picture of the main window in each look, to look at.
TEST_F(ThemeTest, TheMainWindowTakesEveryLook) {
  // Declared before the window, so it is in place when the window is built and goes away after it.
  test_support::ScopedAppData app_data;
  MainWindow window;
  window.show();
  const char* dir = std::getenv("VIDOREL_SCREENSHOT_DIR");
  // Starts as a null image, so the first look passes the comparison below in any case; from the
  // second look on it is a real check.
  QImage before;
  struct Look {
    Theme theme;
    const char* name;
    const char* menu_bar;
  };
  const Look looks[] = {
      {Theme::light, "light", "#ffffff"}, {Theme::web, "web", "#ffffff"}, {Theme::dark, "dark", "#303030"}};
  for (const auto& [theme, name, menu_bar] : looks) {
    apply_theme(theme);
    const QImage image = laid_out(window).grab().toImage();
    EXPECT_NE(image, before) << name;
    // The bar built before the switch follows it too; its left end holds no entry.
    auto* bar = window.menuBar();
    // name() gives the colour as "#rrggbb" in lower case, so the expected strings must be written
    // that way too.
    EXPECT_EQ(bar->grab().toImage().pixelColor(3, bar->height() / 2).name(), QString::fromLatin1(menu_bar))
        << name;
    before = image;
    if (dir != nullptr)
      image.save(QString::fromLocal8Bit(dir) +
                 QStringLiteral("/theme_%1.png").arg(QString::fromLatin1(name)));
  }
}

// A dialog with plain buttons and an open menu in each look: the menu's and
// the dialog's colours follow the window's. VIDOREL_SCREENSHOT_DIR keeps them.
TEST_F(ThemeTest, DialogsAndMenusTakeEveryLook) {
  QDialog dialog;
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel(QStringLiteral("همه لینک‌ها پاک شوند؟"), &dialog));
  auto* buttons = new QDialogButtonBox(&dialog);
  buttons->addButton(QStringLiteral("🗑 پاک کردن همه"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("💾 ذخیره"), QDialogButtonBox::ApplyRole);
  buttons->addButton(QStringLiteral("انصراف"), QDialogButtonBox::RejectRole);
  layout->addWidget(buttons);
  QMenu menu;
  menu.addAction(QStringLiteral("حالت وب 🌐 (Cosmo)"));
  auto* chosen = menu.addAction(QStringLiteral("تم روشن (Minty)"));
  chosen->setCheckable(true);
  chosen->setChecked(true);
  menu.addSeparator();
  menu.addAction(QStringLiteral("تم تیره (Darkly)"))->setEnabled(false);
  dialog.show();
  // popup() returns at once, unlike exec(), so the menu stays open while the test goes on
  // switching looks.
  menu.popup(QPoint(0, 0));
  // Highlights the checked entry, so the saved pictures show a checked, an active and a disabled
  // entry in one menu.
  menu.setActiveAction(chosen);
  const char* dir = std::getenv("VIDOREL_SCREENSHOT_DIR");
  const std::pair<Theme, const char*> looks[] = {
      {Theme::light, "light"}, {Theme::web, "web"}, {Theme::dark, "dark"}};
  for (const auto& [theme, name] : looks) {
    apply_theme(theme);
    const QImage box = laid_out(dialog).grab().toImage();
    const QImage list = menu.grab().toImage();
    EXPECT_EQ(box.pixelColor(2, 2), window_background()) << name;
    // Sampled 3 pixels above the lower edge, under the text of the last entry. Light and web both
    // have white menus; the dark menu has the colour of the dark card.
    EXPECT_EQ(list.pixelColor(list.width() / 2, list.height() - 3),
              QColor(theme == Theme::dark ? "#303030" : "#ffffff"))
        << name;
    if (dir == nullptr) continue;
    box.save(QString::fromLocal8Bit(dir) + QStringLiteral("/dialog_%1.png").arg(QString::fromLatin1(name)));
    list.save(QString::fromLocal8Bit(dir) + QStringLiteral("/menu_%1.png").arg(QString::fromLatin1(name)));
  }
}

}  // namespace
}  // namespace vidorel::app
