// Every window inside the screen, in every look and both languages, on a real
// X server when the ctest entry runs it under xvfb; VIDOREL_SCREENSHOT_DIR
// keeps a picture of each.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "app/cards/links_card.h"
#include "app/language/language_switch.h"
#include "app/main_window/main_window.h"
#include "app/main_window/window_placement.h"
#include "app/menus/main_menu.h"
#include "app/style/theme.h"
#include "app/style/theme_looks.h"
#include "app/windows/about_window.h"
#include "app/windows/download_window.h"
#include "app/windows/help_window.h"
#include "app/windows/history_window.h"
#include "app/windows/inbox_window.h"
#include "app/windows/link_dialog.h"
#include "app/windows/message_box.h"
#include "app/windows/preview_window.h"
#include "app/windows/proxy_window.h"
#include "app/windows/share_window.h"
#include "app/windows/update_window.h"
#include "app_test_support.h"
#include "folders/history_store.h"
#include "temp_dir.h"

namespace vidorel::app {
namespace {

// Pairs a theme with the short name used in failure traces and picture file names.
struct Look {
  Theme theme;
  const char* name;
};
// The tests cross these with LANGUAGES, so a window is checked in 3 x 2 = 6 passes.
constexpr Look LOOKS[] = {{Theme::light, "light"}, {Theme::web, "web"}, {Theme::dark, "dark"}};
constexpr const char* LANGUAGES[] = {"fa", "en"};

// Handling one event can post others, such as a layout request after a resize, so a single round
// could leave sizes half worked out. Geometry is read only after this has run.
void settle() {
  for (int round = 0; round < 20; ++round) QCoreApplication::processEvents();
}

// Gives the widget's rectangle in the coordinates of `other`. mapTo needs `other` to be an
// ancestor of the widget, so pass a window or viewport that contains it.
QRect rect_in(const QWidget* widget, const QWidget* other) {
  return QRect(widget->mapTo(other, QPoint(0, 0)), widget->size());
}

// Does nothing unless the variable is set, so an ordinary run writes no files. grab() renders the
// widget itself, without the frame the window manager draws around it.
void keep_picture(QWidget* window, const QString& name) {
  if (const char* dir = std::getenv("VIDOREL_SCREENSHOT_DIR"))
    window->grab().save(QString::fromLocal8Bit(dir) + u'/' + name + QStringLiteral(".png"));
}

class WindowFitTest : public ::testing::Test {
 protected:
  // app_data_ is built before this body runs, so the scoped data is already in place when the
  // application is asked for. Widgets can be created only after that.
  WindowFitTest() { test_support::test_application(); }
  // The tests leave the last look and language set, and an ASSERT may end one halfway. Resetting
  // here covers both cases, and it happens before app_data_ is destroyed.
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
      // Look and language are set before the window is built, so its texts and sizes are made
      // under them from the start.
      apply_theme(look.theme);
      set_language(language);
      MainWindow window;
      window.resize(900, 800);
      window.show();
      // Stops the test here, since positions read from a window that never appeared would mean
      // nothing.
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
      settle();
      auto* scroll = window.findChild<QScrollArea*>(QStringLiteral("main_scroll"));
      ASSERT_NE(scroll, nullptr);
      // A bar could also be hidden by its policy, so this alone does not prove that the content
      // fits. The rectangle checks below do not depend on the bar.
      EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
      // findChildren searches all levels, so a scroll area nested inside main_scroll would raise
      // the count to 2.
      EXPECT_TRUE(window.findChildren<QScrollArea*>().size() == 1) << "no scroll area inside another";
      // The viewport's own rectangle starts at (0, 0), which is why the widgets below are mapped
      // to the viewport and not to the window.
      const QRect view = scroll->viewport()->rect();
      for (const char* name : {"dub_button", "sub_button", "var_nfo", "var_make_icon", "var_collection"}) {
        auto* widget = window.findChild<QWidget*>(QString::fromUtf8(name));
        // Widgets are found by object name. Renaming one in the window fails here by name, before
        // the null pointer is used.
        ASSERT_NE(widget, nullptr) << name;
        EXPECT_TRUE(view.contains(rect_in(widget, scroll->viewport()))) << name;
      }
      keep_picture(&window, QStringLiteral("main_900x800_%1_%2")
                                .arg(QString::fromLatin1(look.name), QString::fromLatin1(language)));
    }
}

// The screen in a picture's name: "1366x768", "1024x600", "1366x768@2x".
QString screen_tag() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // geometry() counts device-independent pixels, so a panel of 2732x1536 pixels at ratio 2 is
  // tagged "1366x768@2x". The ratio is rounded: 1.5 also gives "@2x", and 1.25 gives "@1x".
  QString tag = QStringLiteral("%1x%2").arg(screen->geometry().width()).arg(screen->geometry().height());
  if (screen->devicePixelRatio() > 1.0) tag += QStringLiteral("@%1x").arg(qRound(screen->devicePixelRatio()));
  return tag;
}

// Every button and input of a shown window lies inside the window and the
// window inside the screen's available area.
void expect_in_view(QWidget* window, const char* what) {
  const QRect area = available_area(window);
  // frameGeometry() includes the title bar and borders and is in screen coordinates, like the
  // available area. rect() below leaves the frame out and starts at (0, 0), matching what rect_in
  // returns.
  EXPECT_TRUE(area.contains(window->frameGeometry())) << what;
  const QRect inside = window->rect();
  for (auto* control : window->findChildren<QWidget*>()) {
    // Controls on a hidden page or in a collapsed part are not visible and are skipped.
    // QAbstractButton also covers check boxes and radio buttons.
    if (!control->isVisible() ||
        (!qobject_cast<QAbstractButton*>(control) && !qobject_cast<QLineEdit*>(control)))
      continue;
    // A scrolled list keeps its rows in its viewport, not all at once.
    bool scrolled = false;
    // Climbs from the control's parent up to the window, which itself is not tested. For the main
    // window this skips whatever lies inside main_scroll, so here only the controls outside it are
    // checked; the test above covers the cards.
    for (auto* up = control->parentWidget(); up && up != window; up = up->parentWidget())
      scrolled = scrolled || qobject_cast<QScrollArea*>(up) != nullptr;
    if (scrolled) continue;
    EXPECT_TRUE(inside.contains(rect_in(control, window)))
        << what << ": " << control->objectName().toStdString();
  }
}

// A film for the share window with Persian and Latin text mixed in one list, a rating given as a
// number beside a year given as a string, an empty cast and a null season count.
Json shared_title() {
  return Json{
      {"info_dict",
       {{"عنوان", "باغ زمستان"},
        {"امتیاز IMDb", 7.8},
        {"ژانر", "درام, رازآلود"},
        {"سال", "2020"},
        {"کارگردان", "سارا رحیمی"},
        {"بازیگران", "علی, مینا, Tom Hardy"}}},
      {"summary",
       "باغبانی پیر در زمستانی سخت باغ خانوادگی را از فروش نجات می‌دهد."},
      {"credits_data", {{"cast", Json::array()}, {"crew", Json::array()}}},
      {"mode", "dub"},
      {"title_en", "Winter Garden"},
      {"media_type", "movie"},
      {"number_of_seasons", nullptr}};
}

// One text with a line per entry. The empty QString becomes a blank line before the total, and the
// long paths and the address test the width of the window.
QString preview_plan() {
  return QStringList{
      QStringLiteral("🔍 پیش‌نمایش ساخت در /home/user/Films/"),
      QStringLiteral("• باغ زمستان (tt9000002)"),
      QStringLiteral("  📁 /home/user/Films/Winter Garden (2020) دوبله فارسی/"),
      QStringLiteral("    - باغ زمستان - تیزر.url"),
      QStringLiteral("    - poster.jpg"),
      QStringLiteral("• https://www.imdb.com/title/tt9000002/"),
      QString(),
      QStringLiteral(
          "1 پوشه ساخته می‌شود (پیش‌نمایش؛ چیزی ساخته نشد)."),
  }
      .join(u'\n');
}

// One message of each of three types, in both writing directions. The first holds a long address
// without spaces, which is hard to wrap.
std::vector<Json> inbox_messages() {
  return {
      Json{
          {"message_type", "info"},
          {"message",
           "نسخه تازه با پوستر‌های بهتر آماده است: https://example.org/vidorel/news/2024/winter"}},
      Json{{"message_type", "warning"}, {"message", "سرور ترجمه امشب از ساعت 23:00 تا 01:00 در دسترس نیست."}},
      Json{{"message_type", "success"}, {"message", "Thanks for sending the report!"}}};
}

// Shows the box that `open` asks for, keeps its picture, checks it and answers it.
void picture_of_box(const QString& name, const std::function<void()>& open) {
  // The box is modal, so open() is expected to return only once it is answered, and code placed
  // after open() would come too late to look at it. The timer fires while the box is waiting and
  // does the work from there.
  QTimer poll;
  bool seen = false;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // settle() below processes events, so this timer can fire again while the first visit is still
    // running. Setting `seen` before settle() makes such a nested tick return at once.
    if (!box || seen || !box->isVisible()) return;
    seen = true;
    settle();
    expect_in_view(box, "message box");
    keep_picture(box, name);
    // Closes the box as if it were dismissed, which lets open() return.
    box->reject();
  });
  poll.start(20);
  open();
  // Catches a call that returned without a box ever being found; otherwise the checks inside the
  // timer would be skipped without a failure.
  EXPECT_TRUE(seen) << name.toStdString();
}

// Every window of the program, shown on this screen in each look and
// language: its buttons and inputs in view, and a picture of it kept.
TEST_F(WindowFitTest, EveryWindowKeepsItsControlsOnTheScreen) {
  // Saved once before the loops, so all six passes have the same two entries. The second has an
  // empty first title and so covers an entry with only the Latin one.
  ASSERT_TRUE(folders::save_to_history("باغ زمستان", "Winter Garden", "tt9000002", std::string("2020")));
  ASSERT_TRUE(folders::save_to_history("", "Inception", "tt1375666", std::string("2010")));
  const QString tag = screen_tag();
  for (const auto& look : LOOKS)
    for (const char* language : LANGUAGES) {
      SCOPED_TRACE(std::string(look.name) + " " + language);
      apply_theme(look.theme);
      set_language(language);
      // Keeps the pictures of different passes and screens apart: "main" on a 1366x768 screen
      // becomes "main_1366x768_light_fa.png".
      const QString suffix =
          QStringLiteral("_%1_%2_%3").arg(tag, QString::fromLatin1(look.name), QString::fromLatin1(language));
      MainWindow main;
      // The wanted 900x800 is taller than a 768-pixel screen. The check below passes there only if
      // the placement makes the window smaller than asked.
      place_centred(&main, QSize(900, 800));
      main.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
      settle();
      expect_in_view(&main, "main");
      keep_picture(&main, QStringLiteral("main") + suffix);

      // Shows one window, checks it, keeps its picture and closes it. A null window or a failed
      // check is recorded without ending the test, so the remaining windows still get their turn.
      const auto shown = [&](QWidget* window, const char* name) {
        if (!window) return ADD_FAILURE() << name;
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window)) << name;
        settle();
        expect_in_view(window, name);
        keep_picture(window, QString::fromLatin1(name) + suffix);
        window->close();
        // Closing a delete-on-close window only posts its deletion. Sending that event now removes
        // the window before the next one opens, so the caller must not use such a pointer after
        // shown().
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      };
      std::unique_ptr<QDialog> share(make_share_window(shared_title(), &main));
      // The unique_ptr owns the dialog, so close() must not delete it as well. Being declared
      // after `main`, the pointer also frees the dialog before its parent would. The same holds
      // for the other dialogs held this way.
      share->setAttribute(Qt::WA_DeleteOnClose, false);
      shown(share.get(), "share");
      show_history_window(&main);
      // The call above hands back nothing used here, so the dialog is looked up by object name
      // among the children of `main`. If it is not found, shown() reports a failure.
      shown(main.findChild<QDialog*>(QStringLiteral("history_window")), "history");
      shown(show_proxy_settings_window(&main), "proxy");
      std::unique_ptr<QDialog> preview(make_preview_window(preview_plan(), &main));
      preview->setAttribute(Qt::WA_DeleteOnClose, false);
      shown(preview.get(), "preview");
      {
        // Stands in for a background runner: work() runs at once on this thread and the function
        // it returns is called straight after, so nothing is left running when the window goes out
        // of scope.
        InboxWindow inbox(&main, [](QObject*, std::function<std::function<void()>()> work) { work()(); });
        // The window lives on the stack, and delete-on-close would call delete on it.
        inbox.setAttribute(Qt::WA_DeleteOnClose, false);
        inbox.show_messages(inbox_messages());
        shown(&inbox, "inbox");
      }
      {
        DownloadWindow download(&main);
        download.set_file_name(QStringLiteral("Winter.Garden.2020.1080p.WEB-DL.mkv"));
        // 1.5 MiB of 6 MiB is 25 percent; at 204800 bytes a second the remaining 4.5 MiB would
        // take about 23 seconds. The figures put the window in the middle of a download.
        download.report(
            {.received = 3 * 1024 * 1024 / 2, .total = 6 * 1024 * 1024, .bytes_per_second = 204800});
        shown(&download, "download");
      }
      {
        UpdateProgressWindow update(&main);
        update.show_progress(42.5, QStringLiteral("42.5%"), QStringLiteral("سرعت: 120.4 KB/s"));
        shown(&update, "update");
      }
      std::unique_ptr<QDialog> about(make_about_window(&main));
      about->setAttribute(Qt::WA_DeleteOnClose, false);
      shown(about.get(), "about");
      std::unique_ptr<QDialog> help(make_help_window(&main));
      help->setAttribute(Qt::WA_DeleteOnClose, false);
      shown(help.get(), "help");
      std::unique_ptr<QDialog> link(make_link_dialog(CommunityLink::telegram, &main));
      link->setAttribute(Qt::WA_DeleteOnClose, false);
      shown(link.get(), "link");
      // The long path and address have few places to break, so they would push the box past the
      // screen edge if it grew with its longest line.
      picture_of_box(QStringLiteral("box") + suffix, [&] {
        ask_yes_no(
            &main, QStringLiteral("آپدیت جدید 🔄"),
            QStringLiteral(
                "فایل در این مسیر ذخیره شد:\n/home/user/.local/share/Vidorel/Vidorel.7.2.0.exe\n\n"
                "صفحه دانلود: https://www.example.org/vidorel/downloads/windows/latest/"
                "title/setup\n\nآیا می‌خواهید صفحه دانلود را باز کنید؟"));
      });
      picture_of_box(QStringLiteral("box_error") + suffix, [&] {
        show_error(
            &main, QStringLiteral("Error"),
            QStringLiteral("Download failed:\n404 Client Error for url: "
                           "https://www.themoviedb.org/movie/27205-inception/images/posters/original"));
      });
    }
}

// Relative luminance of a colour, from 0 for black to 1 for white. The string must be in a form
// QColor can parse.
double luminance(const char* colour) {
  const QColor c(QString::fromLatin1(colour));
  // Undoes the sRGB curve before the channels are weighted. A mid grey of 0.5 becomes about 0.21,
  // so weighting the raw values would overrate dark colours.
  const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const char* a, const char* b) {
  const double la = luminance(a), lb = luminance(b);
  // The lighter colour goes on top, so the order of the arguments does not matter. Black on white
  // gives 1.05 / 0.05 = 21, two equal colours give 1, and the 0.05 keeps black from dividing by
  // zero.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Texts at 4.5:1 on what they stand on, button labels and disabled texts at 3:1, in every look.
TEST(LookContrastTest, TextsAndButtonsReadOnTheirBackgrounds) {
  for (const auto& entry : LOOKS) {
    // The colours are read straight from the look, so no theme is applied and no window is needed.
    const ThemeLook& look = look_of(entry.theme);
    struct Pair {
      const char* what;
      const char* text;
      const char* background;
      double least;
    };
    std::vector<Pair> pairs;
    // Six kinds of text on two grounds give 12 pairs, because the same text colours must be
    // readable both on the bare window and on a card.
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
    // styles[i] belongs to the name at BUTTON_STYLES[i], so both must keep the same order and
    // BUTTON_STYLES must be at least as long. Hover colours are checked as pairs of their own,
    // since text and fill may both change.
    for (std::size_t i = 0; i < look.styles.size(); ++i) {
      pairs.push_back({BUTTON_STYLES[i], look.styles[i].text, look.styles[i].fill, 3.0});
      pairs.push_back({BUTTON_STYLES[i], look.styles[i].hover_text, look.styles[i].hover, 3.0});
    }
    for (const auto* plain : {&look.plain, &look.plain_danger, &look.plain_success}) {
      pairs.push_back({"plain", plain->text, plain->fill, 3.0});
      pairs.push_back({"plain hover", plain->hover_text, plain->hover, 3.0});
    }
    // EXPECT keeps going after a failure, so one run lists all the pairs that fall short, with
    // their colours.
    for (const auto& pair : pairs)
      EXPECT_GE(contrast(pair.text, pair.background), pair.least)
          << entry.name << " " << pair.what << " " << pair.text << " on " << pair.background;
    // A disabled input is told apart from an enabled one.
    EXPECT_GE(contrast(look.input, look.input_disabled), 1.1) << entry.name;
  }
}

}  // namespace
}  // namespace vidorel::app
