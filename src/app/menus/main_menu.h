#pragma once

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <vector>

namespace vidorel::app {

class MainWindow;

// Entries whose window is made by another piece: disabled until that piece
// gives the entry its action.
enum class MenuCommand {
  open_inbox,
  history,
  check_for_updates,
  update_status,
  proxy_settings,
  edit_telegram_link,
  edit_whatsapp_link,
  about,
  help,
};

// The main window's menu bar. Every build makes a fresh bar that replaces the
// earlier one: at start and at every language switch. Entries that would
// change a run's state are disabled while a run is under way.
class MainMenu : public QObject {
  Q_OBJECT

 public:
  static constexpr int messages_menu_index = 0;

  explicit MainMenu(MainWindow* window);

  void create_menu();

  // The action is kept across rebuilds; an empty one disables the entry again.
  void set_command(MenuCommand command, std::function<void()> action);

  // The bar installed now, and its Messages cascade, which the inbox relabels.
  QMenuBar* menubar_ref() const { return bar_; }
  QMenu* messages_menu() const { return messages_menu_; }

 signals:
  // A fresh bar is installed: its Messages cascade reads its plain label.
  void rebuilt();

 private:
  struct Entry {
    QPointer<QAction> action;
    bool available = true;
    bool run_guarded = false;
  };

  // A checkable entry whose every change is written; a failed write is told and undone.
  void connect_switch(QAction* entry, bool (*store)(bool, std::string*));
  void add_messages_menu(QMenuBar* bar);
  void add_file_menu(QMenuBar* bar);
  void add_update_menu(QMenuBar* bar);
  void add_help_menu(QMenuBar* bar);
  void add_theme_menu(QMenuBar* bar);
  void add_language_menu(QMenuBar* bar);
  void add_share_menu(QMenuBar* bar);
  QAction* add_command(QMenu* menu, const QString& label, MenuCommand command, bool run_guarded);
  QAction* bind_command(QAction* action, MenuCommand command, bool run_guarded);
  QAction* track(QAction* action, bool available, bool run_guarded);
  void set_run_in_progress(bool running);
  void refresh_enabled();

  MainWindow* window_;
  QPointer<QMenuBar> bar_;
  QPointer<QMenu> messages_menu_;
  bool run_in_progress_ = false;
  std::vector<Entry> entries_;
  std::map<MenuCommand, std::function<void()>> commands_;
  std::map<MenuCommand, std::size_t> command_entries_;
};

// Gives the window its menu bar (once); later calls return the same one.
MainMenu* install_menu_bar(MainWindow* window);
// The window's menu bar; nothing before install_menu_bar.
MainMenu* main_menu_of(const MainWindow* window);

}  // namespace vidorel::app
