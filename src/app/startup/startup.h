#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <chrono>
#include <memory>

#include "app/startup/background_work.h"

class QTimer;

namespace vidorel::app {

class MainWindow;
class Splash;

struct StartupOptions {
  BackgroundIntervals intervals;
  // From the end of the build to the reveal.
  std::chrono::milliseconds reveal{100};
  // The splash shows its last milestone this long before it fades.
  std::chrono::milliseconds final_pause{100};
  // Longest wait for the advertisement, beyond its own 5 s time-out.
  std::chrono::milliseconds advertisement_wait{8000};
  std::chrono::milliseconds fade_in_step{5};
  // Closing ends the loop by then, the report sent or not: the report's own time-out.
  std::chrono::milliseconds close_deadline{10000};
};

// The desktop program from the splash to the revealed main window, and the
// closing report. The console, the data folder, the log, the configuration
// and the settings are ready before start().
class Startup : public QObject {
  Q_OBJECT

 public:
  explicit Startup(StartupOptions options = {}, QObject* parent = nullptr);
  ~Startup() override;

  // Splash, timers, window, advertisement; returns with the reveal armed,
  // for the event loop to carry out.
  void start();

  MainWindow* window() const { return window_.get(); }
  Splash* splash() const { return splash_.get(); }
  BackgroundWork* background() const { return background_.get(); }

 signals:
  // Each start-up milestone as the splash shows it.
  void milestone_reached(int percent, const QString& status);
  void revealed();
  // Closing is over: the loop has been told to end.
  void ended();

 private:
  void log_reset_notices();
  void on_message_logged(const QString& line);
  void on_update_checked();
  void milestone(int percent, const QString& status);
  QString wait_for_advertisement();
  void reveal();
  void show_window();
  void place_window();
  void fade_in_step();
  void close_with_report(std::function<void()> done);

  StartupOptions options_;
  std::unique_ptr<Splash> splash_;
  std::unique_ptr<MainWindow> window_;
  std::unique_ptr<BackgroundWork> background_;
  QStringList early_lines_;
  QTimer* fade_timer_ = nullptr;
  int fade_step_ = 0;
};

}  // namespace vidorel::app
