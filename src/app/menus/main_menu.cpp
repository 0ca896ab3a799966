/*
 * Builds the main window's menu bar and keeps its entries enabled or disabled as commands and runs
 * come and go. create_menu makes the whole bar anew and records the entries whose state can
 * change; the actions given through set_command live apart from the bar, so they outlast a
 * rebuild. Clicks on command entries look their action up in that store, while the other entries
 * call their function directly. Run signals from the window, new commands and rebuilds all end in
 * refresh_enabled, which works out the state of the recorded entries.
 */
#include "app/menus/main_menu.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QSignalBlocker>
#include <QUrl>
#include <exception>

#include "app/language/language_switch.h"
#include "app/main_window/main_window.h"
#include "app/qt_text.h"
#include "app/style/theme.h"
#include "app/windows/message_box.h"
#include "app/windows/web_links.h"
#include "common/log.h"
#include "i18n/translations.h"
#include "services/update_check.h"
#include "services/usage_log.h"
#include "sharing/community_links.h"

namespace vidorel::app {
namespace {

QString tr_text(const char* key) { return qt(i18n::t(key)); }

// An empty link leaves the clipboard as it was.
void copy_link(const std::string& link) {
  if (link.empty()) return;
  if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setText(qt(link));
}

// Only http and https addresses reach the browser (a stored link may be anything);
// a failure is not the user's concern.
void open_link(const std::string& link) { open_web_link(qt(link)); }

// Keyboard access in English: each entry underlines a letter that no other
// entry beside it uses, a word's first letter where it can. Persian labels
// get none, as an underline inside a word breaks its joined letters.
void add_mnemonics(const QList<QAction*>& actions) {
  // Letters are kept in lower case, since a mnemonic ignores case. The set covers one call, so the
  // bar and each menu have their own.
  QSet<QChar> used;
  auto free_letter = [&used](QChar c) {
    return c.unicode() < 128 && c.isLetter() && !used.contains(c.toLower());
  };
  for (QAction* action : actions) {
    const QString text = action->text();
    if (action->isSeparator() || text.contains(u'&')) continue;
    // The first pass tries only letters that start a word, the second any free letter. With
    // "Theme" and then "Telegram", the first takes T and the second, having no other word start,
    // becomes "T&elegram". A label with no free ASCII letter stays without a mnemonic.
    qsizetype at = -1;
    for (qsizetype i = 0; i < text.size() && at < 0; ++i)
      if ((i == 0 || !text[i - 1].isLetter()) && free_letter(text[i])) at = i;
    for (qsizetype i = 0; i < text.size() && at < 0; ++i)
      if (free_letter(text[i])) at = i;
    if (at < 0) continue;
    used.insert(text[at].toLower());
    action->setText(text.left(at) + u'&' + text.mid(at));
  }
}

}  // namespace

MainMenu::MainMenu(MainWindow* window) : QObject(window), window_(window) {
  // main_menu_of finds the menu by this name, so the two strings must stay the same.
  setObjectName(QStringLiteral("main_menu"));
  connect(window, &MainWindow::run_started, this, [this] { set_run_in_progress(true); });
  connect(window, &MainWindow::run_finished, this, [this] { set_run_in_progress(false); });
  connect(&LanguageNotifier::instance(), &LanguageNotifier::menus_relabel_requested, this, [this] {
    try {
      create_menu();
      window_->update_title();
    } catch (const std::exception& e) {
      common::log_debug(std::string("خطا در به‌روزرسانی UI: ") + e.what());
    }
  });
}

// Entries that are not passed through here stay out of refresh_enabled and keep the state they
// were made with.
QAction* MainMenu::track(QAction* action, bool available, bool run_guarded) {
  entries_.push_back({action, available, run_guarded});
  return action;
}

QAction* MainMenu::add_command(QMenu* menu, const QString& label, MenuCommand command, bool run_guarded) {
  return bind_command(menu->addAction(label), command, run_guarded);
}

QAction* MainMenu::bind_command(QAction* action, MenuCommand command, bool run_guarded) {
  // The action is looked up at the click, not captured, so set_command can give or replace it
  // after the bar is built.
  connect(action, &QAction::triggered, this, [this, command] {
    if (const auto found = commands_.find(command); found != commands_.end() && found->second)
      found->second();
  });
  // The index is taken before track appends the entry, so it points at the new one. It is an index
  // and not a pointer because the vector may move its elements as it grows.
  command_entries_[command] = entries_.size();
  return track(action, commands_.contains(command), run_guarded);
}

void MainMenu::create_menu() {
  // Both are cleared together, as the indexes in command_entries_ are only valid for the entries
  // of the same build.
  entries_.clear();
  command_entries_.clear();

  // Installed at once; the window lets the earlier bar go after the current event.
  auto* bar = new QMenuBar(window_);
  bar->setObjectName(QStringLiteral("menubar"));
  window_->setMenuBar(bar);
  bar_ = bar;

  // The order of these calls is the order on the bar; this menu must come first to match
  // messages_menu_index.
  add_messages_menu(bar);
  add_file_menu(bar);
  add_update_menu(bar);
  add_help_menu(bar);
  add_theme_menu(bar);
  add_language_menu(bar);
  // This entry sits on the bar itself and has no menu, which is why the loop below checks
  // heading->menu().
  bind_command(bar->addAction(tr_text("proxy_settings")), MenuCommand::proxy_settings, true);
  add_share_menu(bar);

  if (i18n::CURRENT_LANGUAGE() == "en") {
    add_mnemonics(bar->actions());
    for (QAction* heading : bar->actions())
      if (heading->menu()) add_mnemonics(heading->menu()->actions());
  }
  // New actions start enabled, so commands without an action and a run under way are applied here,
  // before listeners hear of the new bar.
  refresh_enabled();
  emit rebuilt();
}

// Call this after the first setChecked. Connected earlier, setting the initial tick would emit
// toggled and write the setting straight back.
void MainMenu::connect_switch(QAction* entry, bool (*store)(bool, std::string*)) {
  connect(entry, &QAction::toggled, this, [this, entry, store](bool on) {
    std::string error;
    if (store(on, &error)) return;
    // The tick goes back to what the file still says.
    const QSignalBlocker quiet(entry);
    // With its signals blocked, the entry does not emit toggled here, which would call store a
    // second time.
    entry->setChecked(!on);
    show_error(window_, QStringLiteral("ذخیره نشد"), save_failure_text(error));
  });
}

void MainMenu::add_messages_menu(QMenuBar* bar) {
  messages_menu_ = bar->addMenu(QStringLiteral("📬 پیام‌ها"));
  add_command(messages_menu_, QStringLiteral("باز کردن صندوق پیام‌ها"),
              MenuCommand::open_inbox, false);
  messages_menu_->addSeparator();
  // Ticked from the setting at every build, so a rebuild never shows a stale tick.
  auto* reports = messages_menu_->addAction(QStringLiteral("📊 ارسال گزارش استفاده"));
  reports->setObjectName(QStringLiteral("usage_reports_entry"));
  reports->setCheckable(true);
  reports->setChecked(services::usage_reports_enabled());
  connect_switch(reports, &services::set_usage_reports_enabled);
}

void MainMenu::add_file_menu(QMenuBar* bar) {
  auto* file = bar->addMenu(tr_text("file_menu"));
  add_command(file, tr_text("history"), MenuCommand::history, true);
  file->addSeparator();
  auto* reset = track(file->addAction(tr_text("reset")), true, true);
  connect(reset, &QAction::triggered, window_, &MainWindow::reset_program);
  file->addSeparator();
  auto* exit = track(file->addAction(tr_text("exit")), true, true);
  connect(exit, &QAction::triggered, window_, &MainWindow::exit_without_report);
}

void MainMenu::add_update_menu(QMenuBar* bar) {
  auto* update = bar->addMenu(QStringLiteral("آپدیت"));
  add_command(update, QStringLiteral("🔍 بررسی آپدیت جدید"), MenuCommand::check_for_updates, false);
  // An installation without a site has no page to open.
  const std::string download_page = services::download_page_url();
  // The address is read once per build and copied into the handler, so the entry's state and the
  // page it opens agree.
  auto* manual = track(update->addAction(QStringLiteral("📥 دانلود دستی")), !download_page.empty(), false);
  connect(manual, &QAction::triggered, this, [download_page] { open_link(download_page); });
  add_command(update, QStringLiteral("📋 وضعیت آپدیت"), MenuCommand::update_status, false);
}

void MainMenu::add_help_menu(QMenuBar* bar) {
  auto* help = bar->addMenu(QStringLiteral("راهنما"));
  add_command(help, QStringLiteral("درباره برنامه"), MenuCommand::about, false);
  add_command(help, QStringLiteral("راهنما"), MenuCommand::help, false);
}

void MainMenu::add_theme_menu(QMenuBar* bar) {
  auto* theme = bar->addMenu(tr_text("theme"));
  // Theme entries are not tracked, so a look can also be chosen during a run.
  const std::pair<QString, Theme> looks[] = {
      {tr_text("web_theme") + QStringLiteral(" 🌐 (Cosmo)"), Theme::web},
      {tr_text("light_theme") + QStringLiteral(" (Minty)"), Theme::light},
      {tr_text("dark_theme") + QStringLiteral(" (Darkly)"), Theme::dark}};
  for (const auto& [label, look] : looks)
    connect(theme->addAction(label), &QAction::triggered, this, [look] { apply_theme(look); });
}

void MainMenu::add_language_menu(QMenuBar* bar) {
  // The switch rebuilds this very bar; the window lets the old one go only
  // after the current event, so the triggered entry outlives its action.
  auto* language = bar->addMenu(tr_text("language_menu"));
  const std::pair<const char*, const char*> languages[] = {{"fa", "persian"}, {"en", "english"}};
  // The handler keeps only the code pointer. It points to a string literal, so it stays valid
  // after this array is gone.
  for (const auto& [code, name] : languages) {
    auto* entry = track(language->addAction(tr_text(name)), true, true);
    connect(entry, &QAction::triggered, this, [code] { set_language(code); });
  }
}

void MainMenu::add_share_menu(QMenuBar* bar) {
  auto* share = bar->addMenu(tr_text("share_menu"));
  // Ticks come from the switches at every build.
  auto* show_telegram = share->addAction(QStringLiteral("نمایش لینک کانال تلگرام"));
  show_telegram->setCheckable(true);
  show_telegram->setChecked(sharing::SHOW_TELEGRAM_LINK());
  connect_switch(show_telegram, &sharing::set_show_telegram_link);
  auto* show_whatsapp = share->addAction(QStringLiteral("نمایش لینک گروه واتساپ"));
  show_whatsapp->setCheckable(true);
  show_whatsapp->setChecked(sharing::SHOW_WHATSAPP_LINK());
  connect_switch(show_whatsapp, &sharing::set_show_whatsapp_link);
  share->addSeparator();
  add_command(share, QStringLiteral("ویرایش لینک کانال تلگرام…"), MenuCommand::edit_telegram_link, false);
  add_command(share, QStringLiteral("ویرایش لینک گروه واتساپ…"), MenuCommand::edit_whatsapp_link, false);
  share->addSeparator();
  // These four handlers read the link at the click, so an edited link is used without a rebuild.
  connect(share->addAction(QStringLiteral("📄 کپی لینک کانال تلگرام")), &QAction::triggered, this,
          [] { copy_link(sharing::TELEGRAM_CHANNEL_LINK()); });
  connect(share->addAction(QStringLiteral("🔗 باز کردن کانال تلگرام")), &QAction::triggered, this,
          [] { open_link(sharing::TELEGRAM_CHANNEL_LINK()); });
  share->addSeparator();
  connect(share->addAction(QStringLiteral("📄 کپی لینک گروه واتساپ")), &QAction::triggered, this,
          [] { copy_link(sharing::WHATSAPP_GROUP_LINK()); });
  connect(share->addAction(QStringLiteral("🔗 باز کردن گروه واتساپ")), &QAction::triggered, this,
          [] { open_link(sharing::WHATSAPP_GROUP_LINK()); });
}

// May be called before or after the bar is built: with no entry yet, the action is only stored,
// and bind_command finds it at the next build. An empty function erases the stored one.
void MainMenu::set_command(MenuCommand command, std::function<void()> action) {
  const bool available = static_cast<bool>(action);
  if (available)
    commands_[command] = std::move(action);
  else
    commands_.erase(command);
  if (const auto found = command_entries_.find(command); found != command_entries_.end())
    entries_[found->second].available = available;
  refresh_enabled();
}

void MainMenu::set_run_in_progress(bool running) {
  run_in_progress_ = running;
  refresh_enabled();
}

// An entry needs its action and, if run_guarded, no run under way. During a run, history with an
// action gives true && !(true && true) = false, while about stays enabled. The pointer check skips
// entries whose action was deleted with its bar.
void MainMenu::refresh_enabled() {
  for (const auto& entry : entries_)
    if (entry.action) entry.action->setEnabled(entry.available && !(entry.run_guarded && run_in_progress_));
}

// The new menu is a child of the window, which owns it; that is also how the next call finds it
// and builds nothing.
MainMenu* install_menu_bar(MainWindow* window) {
  if (auto* menu = main_menu_of(window)) return menu;
  auto* menu = new MainMenu(window);
  menu->create_menu();
  return menu;
}

MainMenu* main_menu_of(const MainWindow* window) {
  return window->findChild<MainMenu*>(QStringLiteral("main_menu"), Qt::FindDirectChildrenOnly);
}

}  // namespace vidorel::app
