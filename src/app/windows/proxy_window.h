#pragma once

#include <QDialog>
#include <QString>
#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace vidorel::app {

class MainWindow;
class WorkerThread;

// "تنظیمات پروکسی": the proxy switch, type, host, port, user name and password,
// a check of the typed proxy against TMDB, and saving. A child of the main
// window kept above it, not modal; its texts are in the language in force
// when it opens. It deletes itself when closed (once a check under way ends).
class ProxyWindow : public QDialog {
  Q_OBJECT

 public:
  explicit ProxyWindow(MainWindow* main_window);

  // Checks the inputs, then writes the six proxy keys; false, with a box
  // saying why, when nothing was saved.
  bool save_proxy_settings();
  // Removes the stored proxy password from the settings file.
  bool forget_password();
  // One TMDB request through the typed proxy, off the interface thread; the
  // answer comes in a box and check_finished() follows.
  void test_connection();
  bool check_running() const;

 signals:
  void check_finished();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLineEdit* add_entry_row(QVBoxLayout* column, const char* key, const char* name, int space_below);
  void fill_from_settings();
  QString typed_password() const;
  std::string password_to_use(const std::string& stored) const;
  bool entry_acceptable(bool enabled);
  void show_check_result(int outcome, long status, const QString& detail);

  MainWindow* main_window_;
  QCheckBox* enable_check_ = nullptr;
  QComboBox* type_combo_ = nullptr;
  QLineEdit* host_entry_ = nullptr;
  QLineEdit* port_entry_ = nullptr;
  QLineEdit* username_entry_ = nullptr;
  QLineEdit* password_entry_ = nullptr;
  QPushButton* test_button_ = nullptr;
  QPushButton* save_button_ = nullptr;
  QPushButton* close_button_ = nullptr;
  QPushButton* forget_button_ = nullptr;
  QString test_label_;
  WorkerThread* check_thread_ = nullptr;
  bool password_stored_ = false;
  bool closing_ = false;
};

// Opens a new window each time; returns at once.
ProxyWindow* show_proxy_settings_window(MainWindow* main_window);

// Binds the bar's proxy command to the window.
void install_proxy_window(MainWindow* window);

}  // namespace vidorel::app
