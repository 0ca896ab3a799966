/*
 * Checks the menu bar: its labels in both languages, what its entries do, and when they are
 * disabled. A language switch replaces the whole bar, so the helpers look menus and entries up
 * again on each call, and a pointer held across a rebuild refers to the old bar. Language, share
 * switches, links and install configuration belong to the process, not to the window, so the
 * fixture or the test puts them back. Tests of failing writes place a folder where the settings
 * file belongs, and entries that open modal windows or end the event loop are driven by timers.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTimer>
#include <filesystem>

#include "app/cards/links_card.h"
#include "app/cards/save_card.h"
#include "app/language/language_switch.h"
#include "app/main_window/main_window.h"
#include "app/menus/main_menu.h"
#include "app/qt_text.h"
#include "app/style/theme.h"
#include "app/windows/message_box.h"
#include "app/windows/web_links.h"
#include "app_test_support.h"
#include "common/install_config.h"
#include "common/json_io.h"
#include "i18n/translations.h"
#include "services/usage_log.h"
#include "settings/settings_store.h"
#include "sharing/community_links.h"
#include "temp_dir.h"

namespace vidorel::app {
namespace {

namespace fs = std::filesystem;

// Translates into the language in force at the moment of the call, so it must be called again
// after a switch.
QString qt_label(const char* key) { return qt(i18n::t(key)); }

// The label as read, without the underlined key's marker.
QString without_mnemonic(QString text) {
  // Matches an ampersand that is not followed by another one. "&File" becomes "File"; in "A && B"
  // the second ampersand goes and the first stays, which gives "A & B", the text a user sees.
  static const QRegularExpression marker(QStringLiteral("&(?!&)"));
  return text.remove(marker).replace(QStringLiteral("&&"), QStringLiteral("&"));
}

// Separators come out as a dash, so the expected lists fix where the dividing lines stand as well
// as the order of the entries.
QStringList labels_of(const QList<QAction*>& actions) {
  QStringList labels;
  for (const auto* action : actions)
    labels << (action->isSeparator() ? QStringLiteral("—") : without_mnemonic(action->text()));
  return labels;
}

// Qt's own text for a standard button, as a message box shows it.
QString yes_button_text() {
  // A new box is made for each call, because the button takes its text when it is created; a box
  // kept from before a switch would still show the old language. It is not shown.
  QMessageBox box;
  box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
  return box.button(QMessageBox::Yes)->text();
}

class MenuBarTest : public ::testing::Test {
 protected:
  // The window is already built here; this then applies the language from the test's own settings,
  // whatever an earlier test had chosen.
  MenuBarTest() { apply_start_language(); }
  // Puts back what outlives the window. It runs before the members are destroyed, so the language
  // is still written to this test's data folder.
  ~MenuBarTest() override {
    set_language("fa");
    sharing::set_show_telegram_link(true);
    sharing::set_show_whatsapp_link(true);
  }

  QMenuBar* bar() { return window_.menuBar(); }
  QStringList bar_labels() { return labels_of(bar()->actions()); }
  // Null for position 6, where the bar holds a plain command and no menu.
  QMenu* cascade(int position) { return bar()->actions().at(position)->menu(); }
  // Finds an entry by the position of its heading and its label without the key marker. At
  // position 6 the bar's own action is returned and the label is ignored, so callers may pass an
  // empty one. An unknown label records a failure and returns null.
  QAction* entry(int position, const QString& label) {
    if (position == 6) return bar()->actions().at(6);
    for (auto* action : cascade(position)->actions())
      if (without_mnemonic(action->text()) == label) return action;
    ADD_FAILURE() << "no entry " << label.toStdString();
    return nullptr;
  }
  // Drops the copy in memory first, so the load has to read the file and the result shows what was
  // really stored.
  static Json stored_settings() {
    settings::forget_settings_copy_for_testing();
    return settings::load_user_settings();
  }

  QApplication& application_ = test_support::test_application();
  test_support::ScopedAppData app_data_;
  MainWindow window_;
};

TEST_F(MenuBarTest, TheBarReadsInItsOrderInBothLanguages) {
  // The messages, update and help headings are the same in both rows: they stay Persian when the
  // language is English.
  struct Case {
    const char* code;
    QStringList bar, file;
  } cases[] = {
      {"fa",
       {QStringLiteral("📬 پیام‌ها"), QStringLiteral("فایل"), QStringLiteral("آپدیت"),
        QStringLiteral("راهنما"), QStringLiteral("تم"), QStringLiteral("زبان"),
        QStringLiteral("تنظیمات پروکسی"), QStringLiteral("اشتراک")},
       {QStringLiteral("📜 تاریخچه فیلم‌ها"), QStringLiteral("—"),
        QStringLiteral("🔄 ریست برنامه"), QStringLiteral("—"), QStringLiteral("خروج")}},
      {"en",
       {QStringLiteral("📬 پیام‌ها"), QStringLiteral("File"), QStringLiteral("آپدیت"),
        QStringLiteral("راهنما"), QStringLiteral("Theme"), QStringLiteral("Language"),
        QStringLiteral("Proxy Settings"), QStringLiteral("Share")},
       {QStringLiteral("📜 Movie History"), QStringLiteral("—"), QStringLiteral("🔄 Reset Program"),
        QStringLiteral("—"), QStringLiteral("Exit")}},
  };
  for (const auto& c : cases) {
    set_language(c.code);
    EXPECT_EQ(bar_labels(), c.bar) << c.code;
    EXPECT_EQ(labels_of(cascade(1)->actions()), c.file) << c.code;
    EXPECT_EQ(bar()->actions().at(6)->menu(), nullptr) << "the proxy command stands on the bar itself";
    const bool english = std::string(c.code) == "en";
    EXPECT_EQ(
        labels_of(cascade(4)->actions()),
        (QStringList{english ? QStringLiteral("Web Mode 🌐 (Cosmo)") : QStringLiteral("حالت وب 🌐 (Cosmo)"),
                     english ? QStringLiteral("Light Theme (Minty)") : QStringLiteral("تم روشن (Minty)"),
                     english ? QStringLiteral("Dark Theme (Darkly)") : QStringLiteral("تم تیره (Darkly)")}));
    // The fixed cascades do not follow the language.
    EXPECT_EQ(labels_of(cascade(0)->actions()),
              (QStringList{QStringLiteral("باز کردن صندوق پیام‌ها"), QStringLiteral("—"),
                           QStringLiteral("📊 ارسال گزارش استفاده")}));
    EXPECT_EQ(labels_of(cascade(2)->actions()),
              (QStringList{QStringLiteral("🔍 بررسی آپدیت جدید"), QStringLiteral("📥 دانلود دستی"),
                           QStringLiteral("📋 وضعیت آپدیت")}));
    EXPECT_EQ(labels_of(cascade(3)->actions()),
              (QStringList{QStringLiteral("درباره برنامه"), QStringLiteral("راهنما")}));
    EXPECT_EQ(labels_of(cascade(5)->actions()),
              (QStringList{QStringLiteral("فارسی"), QStringLiteral("English")}));
    EXPECT_EQ(
        labels_of(cascade(7)->actions()),
        (QStringList{QStringLiteral("نمایش لینک کانال تلگرام"), QStringLiteral("نمایش لینک گروه واتساپ"),
                     QStringLiteral("—"), QStringLiteral("ویرایش لینک کانال تلگرام…"),
                     QStringLiteral("ویرایش لینک گروه واتساپ…"), QStringLiteral("—"),
                     QStringLiteral("📄 کپی لینک کانال تلگرام"), QStringLiteral("🔗 باز کردن کانال تلگرام"),
                     QStringLiteral("—"), QStringLiteral("📄 کپی لینک گروه واتساپ"),
                     QStringLiteral("🔗 باز کردن گروه واتساپ")}));
    // The main window keeps its Persian texts and its direction.
    EXPECT_EQ(window_.save_movies_btn()->text(), QStringLiteral("🚀 ساخت پوشه و دانلود"));
    // A switch to English changes the bar's words but not the right-to-left layout of the
    // application.
    EXPECT_EQ(QApplication::layoutDirection(), Qt::RightToLeft);
  }
}

TEST_F(MenuBarTest, ASwitchStoresTheLanguageRebuildsTheBarAndTranslatesQtsOwnTexts) {
  auto* menu = main_menu_of(&window_);
  ASSERT_NE(menu, nullptr);
  // Counts the announcements, to show below that a switch to the language already in use is
  // announced too.
  QSignalSpy changed(&LanguageNotifier::instance(), &LanguageNotifier::language_changed);
  // Taken while Persian is in force, to compare with the text after switching there and back.
  const QString persian_yes = yes_button_text();
  const QString persian_title = window_.windowTitle();
  EXPECT_EQ(qt_texts_language(), "fa");
  // Qt looks up the texts of its standard buttons under this context. The next check rules out the
  // case where no translation was loaded, since both sides would then be the untranslated "&Yes"
  // and still be equal.
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), persian_yes);
  EXPECT_NE(persian_yes, QStringLiteral("&Yes"));

  // Windows that relabel hear of the switch once the bar is rebuilt.
  QString file_label_when_told;
  // Reads the bar inside the signal, so the saved label proves the order: had the signal come
  // before the rebuild, it would still be the Persian one.
  const auto told = QObject::connect(&LanguageNotifier::instance(), &LanguageNotifier::language_changed,
                                     [&] { file_label_when_told = bar_labels().at(1); });
  // Gives the old bar's heading a count, which the new bar must not take over.
  menu->messages_menu()->setTitle(QStringLiteral("🔔 پیام‌ها (3)"));
  // Follows the old bar, so the end of the test can tell whether it was destroyed or just
  // replaced.
  QPointer<QMenuBar> persian_bar = bar();
  set_language("en");
  // The connected lambda refers to a local variable and the notifier outlives this test, so the
  // connection must not stay.
  QObject::disconnect(told);
  EXPECT_EQ(file_label_when_told, QStringLiteral("File"));
  EXPECT_EQ(bar_labels().at(0), QStringLiteral("📬 پیام‌ها"))
      << "a fresh bar shows the plain label";
  EXPECT_EQ(stored_settings().value("language", ""), "en");
  EXPECT_NE(bar(), persian_bar.data()) << "a fresh bar";
  // The menu object stays the same across the switch, but the bar and the messages menu it hands
  // out must be the new ones; old ones would point at widgets about to be deleted.
  EXPECT_EQ(menu->menubar_ref(), bar());
  EXPECT_EQ(menu->messages_menu(), cascade(MainMenu::messages_menu_index));
  EXPECT_EQ(window_.windowTitle(), persian_title);
  EXPECT_EQ(qt_texts_language(), "en");
  EXPECT_EQ(yes_button_text(), QStringLiteral("&Yes"));
  EXPECT_EQ(changed.size(), 1);

  // English again still writes and rebuilds.
  Json settings = stored_settings();
  // Takes the language out of the file, so an "en" found there afterwards can only have been
  // written by the second switch.
  settings.erase("language");
  ASSERT_TRUE(settings::save_user_settings(settings));
  QPointer<QMenuBar> english_bar = bar();
  set_language("en");
  EXPECT_EQ(stored_settings().value("language", ""), "en");
  EXPECT_NE(bar(), english_bar.data());
  EXPECT_EQ(changed.size(), 2);

  set_language("fa");
  EXPECT_EQ(stored_settings().value("language", ""), "fa");
  EXPECT_EQ(bar_labels().at(1), QStringLiteral("فایل"));
  EXPECT_EQ(yes_button_text(), persian_yes);
  EXPECT_EQ(window_.windowTitle(), persian_title);
  // Replaced bars are deleted later, not during the switch. No event loop runs here, so the
  // pending deletions are delivered by hand before the pointers are checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(persian_bar.isNull()) << "the replaced bars are let go";
  EXPECT_TRUE(english_bar.isNull());
}

TEST_F(MenuBarTest, TheLanguageEntriesSwitchFromTheBar) {
  entry(5, QStringLiteral("English"))->trigger();
  EXPECT_EQ(i18n::CURRENT_LANGUAGE(), "en");
  EXPECT_EQ(bar_labels().at(1), QStringLiteral("File"));
  // Looked up anew, because the switch to English has replaced the bar that held the first entry.
  entry(5, QStringLiteral("فارسی"))->trigger();
  EXPECT_EQ(i18n::CURRENT_LANGUAGE(), "fa");
  EXPECT_EQ(bar_labels().at(1), QStringLiteral("فایل"));
}

TEST_F(MenuBarTest, AnUnknownLanguageReadsPersian) {
  // No texts exist for this code, so the bar and Qt's own texts fall back to Persian, while the
  // file keeps the code exactly as it was given.
  set_language("de");
  EXPECT_EQ(bar_labels().at(1), QStringLiteral("فایل"));
  EXPECT_EQ(labels_of(cascade(1)->actions()).back(), QStringLiteral("خروج"));
  EXPECT_EQ(qt_texts_language(), "fa");
  EXPECT_EQ(stored_settings().value("language", ""), "de");
}

TEST_F(MenuBarTest, AnUnwritableSettingsFileStillSwitchesAndSaysNotSaved) {
  // A folder where the file should be: nothing can be written, even as root.
  settings::forget_settings_copy_for_testing();
  fs::create_directories(settings::USER_SETTINGS_FILE());
  std::vector<BoxRequest> boxes;
  // The comma expression stores the request and then returns false as the answer.
  ScopedBoxAnswers answers([&boxes](const BoxRequest& request) { return boxes.push_back(request), false; });
  set_language("en");
  // The switch takes effect for this session even though it could not be stored; the single box
  // tells the user so.
  EXPECT_EQ(bar_labels().at(1), QStringLiteral("File"));
  EXPECT_EQ(i18n::CURRENT_LANGUAGE(), "en");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
  EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("ذخیره نشد: "))) << boxes[0].text.toStdString();
  // The failed write must not have replaced the folder or cleared it away.
  EXPECT_TRUE(fs::is_directory(settings::USER_SETTINGS_FILE()));
  // Removed before the fixture's destructor switches the language again; that write would
  // otherwise fail too, with the box answers no longer installed.
  fs::remove(settings::USER_SETTINGS_FILE());
}

TEST_F(MenuBarTest, ASwitchWhoseWriteFailsSaysNotSavedAndKeepsItsTick) {
  // The position of the heading and the label for each of the three entries that carry a tick and
  // store it.
  const struct {
    int cascade;
    QString label;
  } switches[] = {
      {0, QStringLiteral("📊 ارسال گزارش استفاده")},
      {7, QStringLiteral("نمایش لینک کانال تلگرام")},
      {7, QStringLiteral("نمایش لینک گروه واتساپ")},
  };
  settings::forget_settings_copy_for_testing();
  fs::create_directories(settings::USER_SETTINGS_FILE());
  for (const auto& item : switches) {
    // Made anew for each entry, so the size check counts the boxes of this trigger alone.
    std::vector<BoxRequest> boxes;
    ScopedBoxAnswers answers([&boxes](const BoxRequest& request) { return boxes.push_back(request), true; });
    QAction* action = entry(item.cascade, item.label);
    ASSERT_NE(action, nullptr);
    const bool before = action->isChecked();
    // Triggering a checkable action flips its tick before the handler runs. When the write fails
    // the tick has to be flipped back, which is why the state from before is compared.
    action->trigger();
    ASSERT_EQ(boxes.size(), 1u) << item.label.toStdString();
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(boxes[0].title, QStringLiteral("ذخیره نشد"));
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("ذخیره نشد: ")));
    EXPECT_EQ(action->isChecked(), before) << "the tick shows what the file still says";
  }
  // The writes in the fixture's destructor need the path free again.
  fs::remove(settings::USER_SETTINGS_FILE());
}

TEST_F(MenuBarTest, EnglishEntriesHaveTheirOwnKeysAndPersianOnesNone) {
  // The underlined letter of each entry, or nothing.
  auto key_of = [](const QAction* action) -> QChar {
    const QString text = action->text();
    const qsizetype at = text.indexOf(u'&');
    return at >= 0 && at + 1 < text.size() ? text[at + 1].toLower() : QChar();
  };
  auto check = [&](const QList<QAction*>& actions, bool english, const std::string& where) {
    // One set per call: keys must differ among the entries of one menu or of the bar, but two
    // menus may use the same letter.
    QSet<QChar> keys;
    for (const QAction* action : actions) {
      if (action->isSeparator()) continue;
      const QChar key = key_of(action);
      const QString label = without_mnemonic(action->text());
      // An entry counts as English only if it has Latin letters and none from the Arabic block. A
      // Persian label with a Latin name in it, such as the web look's with "(Cosmo)", therefore
      // must have no key.
      const bool latin = label.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))) &&
                         !label.contains(QRegularExpression(QStringLiteral("[\\x{0600}-\\x{06FF}]")));
      // While Persian is in force no entry may have a key; in English the entries that stay
      // Persian must have none either.
      if (!english || !latin) {
        EXPECT_TRUE(key.isNull()) << where << ": " << action->text().toStdString();
        continue;
      }
      EXPECT_FALSE(key.isNull()) << where << ": " << action->text().toStdString();
      EXPECT_FALSE(keys.contains(key)) << where << ": " << action->text().toStdString() << " repeats its key";
      keys.insert(key);
    }
  };
  for (const bool english : {false, true}) {
    set_language(english ? "en" : "fa");
    // The headings are checked as one group, then the entries of each heading that has a menu. The
    // proxy command has no menu and is covered by the bar's own group.
    check(bar()->actions(), english, "bar");
    for (QAction* heading : bar()->actions())
      if (heading->menu())
        check(heading->menu()->actions(), english, without_mnemonic(heading->text()).toStdString());
  }
  EXPECT_EQ(bar_labels().at(1), QStringLiteral("File"));
}

TEST_F(MenuBarTest, TheStartTakesTheStoredLanguage) {
  struct Case {
    const char* stored;
    const char* language;
  } cases[] = {{"en", "en"}, {"fa", "fa"}, {"de", "fa"}, {"", "fa"}};
  for (const auto& c : cases) {
    Json settings = Json::object();
    // The empty case leaves the key out altogether, so it stands for a first start with nothing
    // stored.
    if (*c.stored) settings["language"] = c.stored;
    ASSERT_TRUE(settings::save_user_settings(settings));
    // The choice is made from the settings alone, without set_language. An unknown code or a
    // missing one gives Persian, both for the program's texts and for Qt's.
    apply_start_language();
    EXPECT_EQ(i18n::CURRENT_LANGUAGE(), c.language) << c.stored;
    EXPECT_EQ(qt_texts_language(), c.language) << c.stored;
  }
}

TEST_F(MenuBarTest, EntriesOfLaterWindowsWaitForTheirActions) {
  auto* menu = main_menu_of(&window_);
  // Each window binds its entries when the main window is made; unbound, an entry is disabled.
  const std::pair<MenuCommand, std::pair<int, QString>> commands[] = {
      {MenuCommand::history, {1, qt_label("history")}},
      {MenuCommand::open_inbox, {0, QStringLiteral("باز کردن صندوق پیام‌ها")}},
      {MenuCommand::check_for_updates, {2, QStringLiteral("🔍 بررسی آپدیت جدید")}},
      {MenuCommand::update_status, {2, QStringLiteral("📋 وضعیت آپدیت")}},
      {MenuCommand::proxy_settings, {6, QStringLiteral("تنظیمات پروکسی")}},
      {MenuCommand::edit_telegram_link, {7, QStringLiteral("ویرایش لینک کانال تلگرام…")}},
      {MenuCommand::edit_whatsapp_link, {7, QStringLiteral("ویرایش لینک گروه واتساپ…")}},
      {MenuCommand::about, {3, QStringLiteral("درباره برنامه")}},
      {MenuCommand::help, {3, QStringLiteral("راهنما")}},
  };
  for (const auto& [command, place] : commands) {
    const auto& [position, label] = place;
    menu->set_command(command, {});  // what a window of its own bound at start
    EXPECT_FALSE(entry(position, label)->isEnabled()) << label.toStdString();
    int calls = 0;
    // Binding takes effect on the bar already shown; no rebuild is needed for the entry to become
    // enabled.
    menu->set_command(command, [&calls] { ++calls; });
    EXPECT_TRUE(entry(position, label)->isEnabled()) << label.toStdString();
    entry(position, label)->trigger();
    EXPECT_EQ(calls, 1) << label.toStdString();
    // A rebuild makes new entries, so the binding must be kept in the menu object and not on the
    // old action. The second trigger shows that the new entry calls the same function.
    menu->create_menu();
    // Checked with ASSERT because triggering a disabled action does nothing, and the count below
    // would then fail for a less obvious reason.
    ASSERT_TRUE(entry(position, label)->isEnabled()) << "kept across a rebuild: " << label.toStdString();
    entry(position, label)->trigger();
    EXPECT_EQ(calls, 2) << label.toStdString();
    // Unbinds again, which must disable the entry at once. It also drops the lambda that refers to
    // calls, a variable that ends with this round of the loop.
    menu->set_command(command, {});
    EXPECT_FALSE(entry(position, label)->isEnabled()) << label.toStdString();
  }
}

TEST_F(MenuBarTest, EntriesThatChangeARunAreDisabledWhileItRunsAndAfterARebuild) {
  auto* menu = main_menu_of(&window_);
  // Empty actions keep these two entries enabled while idle, so a change in their state can come
  // only from the run.
  menu->set_command(MenuCommand::history, [] {});
  menu->set_command(MenuCommand::proxy_settings, [] {});
  // The guarded entries, and two that stay usable during a run.
  const auto states = [this] {
    return std::vector<bool>{entry(1, qt_label("history"))->isEnabled(),
                             entry(1, qt_label("reset"))->isEnabled(),
                             entry(1, qt_label("exit"))->isEnabled(),
                             entry(6, {})->isEnabled(),
                             entry(5, QStringLiteral("فارسی"))->isEnabled(),
                             entry(5, QStringLiteral("English"))->isEnabled(),
                             entry(3, QStringLiteral("درباره برنامه"))->isEnabled(),
                             entry(4, qt_label("dark_theme") + QStringLiteral(" (Darkly)"))->isEnabled()};
  };
  const std::vector<bool> idle(8, true);
  // History, reset, exit, proxy and both languages are off during a run; the about window and the
  // dark look stay on.
  const std::vector<bool> running{false, false, false, false, false, false, true, true};
  EXPECT_EQ(states(), idle);

  // An empty link row ends the run with an error box, shown while the run waits.
  test_support::TempDir library;
  // A temporary folder as the save path, so the run cannot touch the user's own folders.
  window_.save_card()->set_save_path(QString::fromStdString(library.path().string()));
  window_.links_card()->set_link(0, QString());
  std::vector<bool> during, after_rebuild;
  bool in_run = false;
  // The run is waiting for this answer, which makes the callback the moment to look at the bar
  // during a run. It records the states, rebuilds the bar and records them again: new entries must
  // start out disabled and not wait for the next run.
  ScopedBoxAnswers answers([&](const BoxRequest&) {
    in_run = window_.run_in_progress();
    during = states();
    menu->create_menu();
    after_rebuild = states();
    return false;
  });
  // Created before the run starts, so it is already listening when the signal comes.
  QSignalSpy finished(&window_, &MainWindow::run_finished);
  window_.save_movies();
  ASSERT_TRUE(finished.wait(60000));
  EXPECT_TRUE(in_run);
  EXPECT_EQ(during, running);
  EXPECT_EQ(after_rebuild, running);
  // The bar read here is the one built in mid-run, so its entries must also be enabled again when
  // the run ends.
  EXPECT_EQ(states(), idle);
}

TEST_F(MenuBarTest, ExitEndsTheLoopWithoutAClosingRecord) {
  window_.show();
  // Taken after the window is shown, so events recorded earlier do not count as coming from the
  // exit.
  const auto waiting = services::count_waiting_usage_events();
  // Queued before exec(), which does not return until the loop ends; the entry is triggered as
  // soon as the loop runs.
  QTimer::singleShot(0, &window_, [this] { entry(1, QStringLiteral("خروج"))->trigger(); });
  // Only a broken Exit reaches this: the test then fails instead of hanging.
  QTimer guard;
  guard.setSingleShot(true);
  // Ends the loop with 7 and not 0, so the check on exec() can tell the guard from a working Exit.
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(7); });
  guard.start(30000);
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_EQ(services::count_waiting_usage_events(), waiting);
  // A close that follows the loop's end (the session closing the window) reports nothing either.
  window_.close();
  // Lets anything the close has queued run before the waiting events are counted for the last
  // time.
  QCoreApplication::processEvents();
  EXPECT_EQ(services::count_waiting_usage_events(), waiting);
}

TEST_F(MenuBarTest, TheShareSwitchesTickAndAreKept) {
  // These two pointers are good until the language switch further down, which rebuilds the bar;
  // after it the entries are looked up again.
  auto* telegram = entry(7, QStringLiteral("نمایش لینک کانال تلگرام"));
  auto* whatsapp = entry(7, QStringLiteral("نمایش لینک گروه واتساپ"));
  EXPECT_TRUE(telegram->isCheckable());
  EXPECT_TRUE(telegram->isChecked());
  EXPECT_TRUE(whatsapp->isChecked());
  whatsapp->trigger();
  EXPECT_FALSE(whatsapp->isChecked());
  EXPECT_FALSE(sharing::SHOW_WHATSAPP_LINK());
  EXPECT_TRUE(sharing::SHOW_TELEGRAM_LINK());
  // The default passed is true, so false can come only from the file. A missing key would fail the
  // check.
  EXPECT_EQ(stored_settings().value("show_whatsapp_link", true), false);
  set_language("en");
  EXPECT_TRUE(entry(7, QStringLiteral("نمایش لینک کانال تلگرام"))->isChecked());
  EXPECT_FALSE(entry(7, QStringLiteral("نمایش لینک گروه واتساپ"))->isChecked())
      << "ticks follow the switches";
  entry(7, QStringLiteral("نمایش لینک گروه واتساپ"))->trigger();
  EXPECT_TRUE(sharing::SHOW_WHATSAPP_LINK());
}

TEST_F(MenuBarTest, TheUsageReportsEntryTicksFromTheSettingAndWritesIt) {
  // The label is the same in both languages, so it finds the entry after each switch.
  const QString label = QStringLiteral("📊 ارسال گزارش استفاده");
  auto* reports = entry(0, label);
  ASSERT_NE(reports, nullptr);
  EXPECT_TRUE(reports->isCheckable());
  EXPECT_TRUE(reports->isEnabled());
  EXPECT_TRUE(reports->isChecked()) << "on when never set";

  services::save_usage_log("app_start");
  // Exactly one event waits, so later zeros show a real change and not an empty list from the
  // start.
  ASSERT_EQ(services::count_waiting_usage_events(), 1) << "no service configured: the event waits";
  reports->trigger();
  EXPECT_FALSE(reports->isChecked());
  EXPECT_EQ(stored_settings().value("usage_reports", true), false);
  EXPECT_EQ(services::count_waiting_usage_events(), 0) << "switching off drops what waits";
  // With reports off a new event is not kept, so nothing gathers to be sent when they are switched
  // on again.
  services::save_usage_log("app_start");
  EXPECT_EQ(services::count_waiting_usage_events(), 0);

  set_language("en");
  EXPECT_FALSE(entry(0, label)->isChecked()) << "a rebuild ticks from the setting";
  entry(0, label)->trigger();
  // The default is the opposite of what is expected, so a missing key cannot pass for a stored
  // true.
  EXPECT_EQ(stored_settings().value("usage_reports", false), true);

  // A setting changed elsewhere shows at the next build.
  Json stored = stored_settings();
  // Written straight to the settings and not through the entry, so its tick is out of date until
  // the bar is built again by the next switch.
  stored["usage_reports"] = false;
  ASSERT_TRUE(settings::save_user_settings(stored));
  set_language("fa");
  EXPECT_FALSE(entry(0, label)->isChecked());
  // The tick was off after the rebuild, so this trigger switches reports on.
  entry(0, label)->trigger();
  EXPECT_TRUE(services::usage_reports_enabled());
  services::save_usage_log("app_start");
  EXPECT_EQ(services::count_waiting_usage_events(), 1) << "on again records again";
}

TEST_F(MenuBarTest, LinksAreCopiedAndOpenedUnlessEmpty) {
  QList<QUrl> opened;
  // Takes the place of the system browser while it is in scope, so links land in the list and no
  // page opens.
  ScopedBrowser browser([&opened](const QUrl& url) { opened << url; });
  const std::string telegram = sharing::TELEGRAM_CHANNEL_LINK();
  // A marker text: after the trigger it must be replaced by the link, and further down, with no
  // link, it must still be there.
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  entry(7, QStringLiteral("📄 کپی لینک کانال تلگرام"))->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), qt(telegram));
  entry(7, QStringLiteral("🔗 باز کردن گروه واتساپ"))->trigger();
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened.front(), QUrl(qt(sharing::WHATSAPP_GROUP_LINK())));

  // Saved here and put back at the end, because the link belongs to the process and not to the
  // fixture.
  const std::string whatsapp = sharing::WHATSAPP_GROUP_LINK();
  sharing::set_whatsapp_group_link("");
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  entry(7, QStringLiteral("📄 کپی لینک گروه واتساپ"))->trigger();
  entry(7, QStringLiteral("🔗 باز کردن گروه واتساپ"))->trigger();
  // With an empty link the copy leaves the clipboard alone instead of emptying it, and the open
  // entry adds nothing to the list.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
  EXPECT_EQ(opened.size(), 1);
  // A link put in the settings file by hand is never handed to the browser.
  Json settings = settings::load_user_settings();
  // Goes into the file directly, past the check made when a link is typed, so the check made on
  // loading is what has to stop it.
  settings["whatsapp_group_link"] = "javascript:alert(1)";
  settings::save_user_settings(settings);
  sharing::load_community_links();
  // Such a link is dropped as it is loaded, and the entry has nothing to open.
  ASSERT_EQ(sharing::WHATSAPP_GROUP_LINK(), "");
  entry(7, QStringLiteral("🔗 باز کردن گروه واتساپ"))->trigger();
  EXPECT_EQ(opened.size(), 1);
  sharing::set_whatsapp_group_link(whatsapp);
}

TEST_F(MenuBarTest, ManualDownloadOpensTheSitesPageWhenOneIsConfigured) {
  // A copy of the configuration the process started with, which the other tests rely on.
  const common::InstallConfig original = common::install_config();
  QList<QUrl> opened;
  ScopedBrowser browser([&opened](const QUrl& url) { opened << url; });
  auto config = original;
  config.publisher_site.clear();
  common::set_install_config(config);
  // Builds the bar again so the entry is made under the changed configuration. Without a site it
  // must be disabled, as there is no page to open.
  main_menu_of(&window_)->create_menu();
  EXPECT_FALSE(entry(2, QStringLiteral("📥 دانلود دستی"))->isEnabled());

  config.publisher_site = "https://vidorel.example/";
  common::set_install_config(config);
  main_menu_of(&window_)->create_menu();
  auto* manual = entry(2, QStringLiteral("📥 دانلود دستی"));
  EXPECT_TRUE(manual->isEnabled());
  manual->trigger();
  // Put back before the ASSERT: a failed one leaves the test at once and would hand the changed
  // configuration to later tests.
  common::set_install_config(original);
  ASSERT_EQ(opened.size(), 1);
  // The page is the configured site plus "vidorel"; the site already ends in a slash, and no
  // second one is added.
  EXPECT_EQ(opened.front(), QUrl(QStringLiteral("https://vidorel.example/vidorel")));
}

TEST_F(MenuBarTest, TheThemeEntriesApplyTheirLook) {
  // No look follows itself in this order, so from the second round on the check cannot pass on a
  // look left over from the round before.
  const std::pair<QString, Theme> looks[] = {{QStringLiteral("حالت وب 🌐 (Cosmo)"), Theme::web},
                                             {QStringLiteral("تم تیره (Darkly)"), Theme::dark},
                                             {QStringLiteral("تم روشن (Minty)"), Theme::light}};
  for (const auto& [label, look] : looks) {
    // Remembers the bar so the check below can tell that it is the same object, unlike after a
    // language switch.
    QPointer<QMenuBar> before = bar();
    entry(4, label)->trigger();
    EXPECT_EQ(current_theme(), look) << label.toStdString();
    EXPECT_EQ(bar(), before.data()) << "a look does not rebuild the bar";
  }
}

TEST_F(MenuBarTest, TheHelpEntriesOpenTheirModalWindows) {
  const std::pair<QString, QString> windows[] = {
      {QStringLiteral("درباره برنامه"), QStringLiteral("about_window")},
      {QStringLiteral("راهنما"), QStringLiteral("help_window")}};
  for (const auto& [label, name] : windows) {
    QString shown;
    bool modal = false;
    // Looks for the window once its own loop runs, and closes it.
    QTimer closer;
    // The timer repeats, since the window may not be visible yet at the first tick; a tick that
    // finds no visible dialog changes nothing and waits for the next.
    QObject::connect(&closer, &QTimer::timeout, [&] {
      for (auto* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (dialog == nullptr || !dialog->isVisible()) continue;
        shown = dialog->objectName();
        // Both must hold: the window blocks input, and it belongs to the main window and not to
        // the desktop.
        modal = dialog->isModal() && dialog->parentWidget() == &window_;
        // Stopped before the click, so no further tick looks for a dialog while this one is
        // closing. The click ends the dialog's loop, and that lets the trigger below return.
        closer.stop();
        dialog->findChild<QPushButton*>(QStringLiteral("close_button"))->click();
        return;
      }
    });
    // Started before the trigger, because the trigger blocks for as long as the window is open.
    closer.start(10);
    entry(3, label)->trigger();
    EXPECT_EQ(shown, name);
    EXPECT_TRUE(modal);
  }
}

}  // namespace
}  // namespace vidorel::app
