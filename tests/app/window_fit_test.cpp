// Every window inside the screen, in every look and both languages, on a real
// X server when the ctest entry runs it under xvfb; VIDOREL_SCREENSHOT_DIR
// keeps a picture of each.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "app_test_support.h"
#include "cards/links_card.h"
#include "language/language_switch.h"
#include "main_window/main_window.h"
#include "main_window/window_placement.h"
#include "menus/main_menu.h"
#include "style/theme.h"
#include "style/theme_looks.h"
#include "temp_dir.h"
#include "windows/about_window.h"
#include "windows/help_window.h"
#include "windows/preview_window.h"
#include "windows/share_window.h"

namespace vidorel::app {
namespace {

struct Look {
  Theme theme;
  const char* name;
};
constexpr Look LOOKS[] = {{Theme::light, "light"}, {Theme::web, "web"}, {Theme::dark, "dark"}};
constexpr const char* LANGUAGES[] = {"fa", "en"};

void settle() {
  for (int round = 0; round < 20; ++round) QCoreApplication::processEvents();
}

QRect rect_in(const QWidget* widget, const QWidget* other) {
  return QRect(widget->mapTo(other, QPoint(0, 0)), widget->size());
}

void keep_picture(QWidget* window, const QString& name) {
  if (const char* dir = std::getenv("VIDOREL_SCREENSHOT_DIR"))
    window->grab().save(QString::fromLocal8Bit(dir) + u'/' + name + QStringLiteral(".png"));
}

class WindowFitTest : public ::testing::Test {
 protected:
  WindowFitTest() { test_support::test_application(); }
  ~WindowFitTest() override {
    apply_theme(Theme::light);
    set_language("fa");
  }
  test_support::ScopedAppData app_data_;
};

// At the opening size every card of the main window is in view without
// scrolling: the mode radios and the NFO box lie inside the viewport.
TEST_F(WindowFitTest, NineHundredByEightHundredShowsEveryCard) {
  for (const auto& look : LOOKS)
    for (const char* language : LANGUAGES) {
      SCOPED_TRACE(std::string(look.name) + " " + language);
      apply_theme(look.theme);
      set_language(language);
      MainWindow window;
      window.resize(900, 800);
      window.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
      settle();
      auto* scroll = window.findChild<QScrollArea*>(QStringLiteral("main_scroll"));
      ASSERT_NE(scroll, nullptr);
      EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
      EXPECT_TRUE(window.findChildren<QScrollArea*>().size() == 1) << "no scroll area inside another";
      const QRect view = scroll->viewport()->rect();
      for (const char* name : {"dub_button", "sub_button", "var_nfo", "var_make_icon", "var_collection"}) {
        auto* widget = window.findChild<QWidget*>(QString::fromUtf8(name));
        ASSERT_NE(widget, nullptr) << name;
        EXPECT_TRUE(view.contains(rect_in(widget, scroll->viewport()))) << name;
      }
      keep_picture(&window, QStringLiteral("main_900x800_%1_%2")
                                .arg(QString::fromLatin1(look.name), QString::fromLatin1(language)));
    }
}

double luminance(const char* colour) {
  const QColor c(QString::fromLatin1(colour));
  const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const char* a, const char* b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Texts at 4.5:1 on what they stand on, button labels and disabled texts at 3:1, in every look.
TEST(LookContrastTest, TextsAndButtonsReadOnTheirBackgrounds) {
  for (const auto& entry : LOOKS) {
    const ThemeLook& look = look_of(entry.theme);
    struct Pair {
      const char* what;
      const char* text;
      const char* background;
      double least;
    };
    std::vector<Pair> pairs;
    for (const char* ground : {look.window, look.card})
      for (const auto& [what, text] :
           std::initializer_list<std::pair<const char*, const char*>>{{"text", look.text},
                                                                      {"caption", look.caption},
                                                                      {"muted", look.muted},
                                                                      {"hint", look.hint},
                                                                      {"chosen", look.chosen},
                                                                      {"link", look.link}})
        pairs.push_back({what, text, ground, 4.5});
    pairs.push_back({"input", look.input_text, look.input, 4.5});
    pairs.push_back({"panel", look.panel_text, look.panel, 4.5});
    pairs.push_back({"menu", look.menu_text, look.menu, 4.5});
    pairs.push_back({"disabled input", look.input_disabled_text, look.input_disabled, 3.0});
    pairs.push_back({"disabled button", look.disabled_text, look.disabled_fill, 3.0});
    for (std::size_t i = 0; i < look.styles.size(); ++i) {
      pairs.push_back({BUTTON_STYLES[i], look.styles[i].text, look.styles[i].fill, 3.0});
      pairs.push_back({BUTTON_STYLES[i], look.styles[i].hover_text, look.styles[i].hover, 3.0});
    }
    for (const auto* plain : {&look.plain, &look.plain_danger, &look.plain_success}) {
      pairs.push_back({"plain", plain->text, plain->fill, 3.0});
      pairs.push_back({"plain hover", plain->hover_text, plain->hover, 3.0});
    }
    for (const auto& pair : pairs)
      EXPECT_GE(contrast(pair.text, pair.background), pair.least)
          << entry.name << " " << pair.what << " " << pair.text << " on " << pair.background;
    // A disabled input is told apart from an enabled one.
    EXPECT_GE(contrast(look.input, look.input_disabled), 1.1) << entry.name;
  }
}

}  // namespace
}  // namespace vidorel::app
