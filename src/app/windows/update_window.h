#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

class QLabel;

namespace vidorel::services {
class UpdateInteraction;
}

namespace vidorel::app {

class MainWindow;
class ProgressBar;
class WorkerThread;

// "دانلود آپدیت", 400 × 150, not resizable, modal above the main window: the
// text, a bar from 0 to 100, the percentage and the speed.
class UpdateProgressWindow : public QDialog {
  Q_OBJECT

 public:
  explicit UpdateProgressWindow(QWidget* parent);

  void show_progress(double percent, const QString& percent_text, const QString& speed_text);
  // The program closes the window when the download ends; that is no cancel.
  void finish();

  double percent() const;
  QString percent_text() const;
  QString speed_text() const;

 signals:
  void progressed(double percent);
  // The user closed the window while the download was under way.
  void cancel_requested();

 public slots:
  void reject() override;

 private:
  ProgressBar* bar_ = nullptr;
  QLabel* percent_label_ = nullptr;
  QLabel* speed_label_ = nullptr;
  bool finishing_ = false;
};

class GuiUpdateInteraction;

// Runs the update check on demand and the status off the interface thread,
// one at a time: their questions and boxes wait for the user on the interface
// thread, their log lines go to the log panel. While one runs, both menu
// entries are disabled.
class UpdateRunner : public QObject {
  Q_OBJECT

 public:
  explicit UpdateRunner(MainWindow* window);
  ~UpdateRunner() override;

  // False while a check is already under way.
  bool start_check();
  bool start_status();
  bool running() const;

  // Whether this system can run the downloaded installer (a Windows program).
  // Where it cannot, the check and the status offer the download page instead
  // of downloading it; tests of the download set it on any system.
  bool runs_installers() const { return runs_installers_; }
  void set_runs_installers(bool runs) { runs_installers_ = runs; }

  // The open progress window; nothing between downloads.
  UpdateProgressWindow* progress_window() const { return progress_; }
  // What the work reports through (callable from any thread).
  services::UpdateInteraction& interaction();

 signals:
  void progress_window_opened(UpdateProgressWindow* window);
  void finished();

 private:
  friend class GuiUpdateInteraction;

  bool start(std::function<void(services::UpdateInteraction&)> work);
  void set_entries_enabled(bool enabled);
  void open_progress();
  void close_progress();

  MainWindow* window_;
  WorkerThread* worker_ = nullptr;
  std::unique_ptr<GuiUpdateInteraction> interaction_;
  QPointer<UpdateProgressWindow> progress_;
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> closing_{false};
#ifdef _WIN32
  bool runs_installers_ = true;
#else
  bool runs_installers_ = false;
#endif
};

// The window's runner; nothing before install_updates.
UpdateRunner* update_runner_of(const MainWindow* window);

// Binds "🔍 بررسی آپدیت جدید" and "📋 وضعیت آپدیت" of the menu bar (once).
void install_updates(MainWindow* window);

}  // namespace vidorel::app
