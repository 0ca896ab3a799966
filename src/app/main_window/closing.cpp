// Closing the main window: a run under way stops first, the closing usage
// report goes out with the window already off the screen, File ▸ Exit skips it.
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QPointer>
#include <utility>

#include "app/main_window/main_window.h"

namespace vidorel::app {

void MainWindow::closeEvent(QCloseEvent* event) {
  // A run in progress stops after the link under way; the window then
  // closes as asked.
  if (run_in_progress()) {
    close_requested_ = true;
    run_stop_.request_stop();
    event->ignore();
    return;
  }
  if (close_report_ && close_report_state_ == CloseReport::none) {
    close_report_state_ = CloseReport::running;
    // Gone from the screen at once; the report goes out behind it.
    hide_every_window();
    close_report_([window = QPointer<MainWindow>(this)] {
      if (!window) return;
      window->close_report_state_ = CloseReport::done;
      window->close();
    });
  }
  // Hidden while the report is under way; the loop ends when it is done.
  if (close_report_state_ == CloseReport::running) {
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}

void MainWindow::set_close_report(std::function<void(std::function<void()>)> report) {
  close_report_ = std::move(report);
}

void MainWindow::exit_without_report() {
  // A close event that comes after this (the loop ending, the session) sends no report.
  close_report_state_ = CloseReport::skipped;
  hide_every_window();
  QCoreApplication::exit(0);
}

void MainWindow::hide_every_window() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->isVisible() && widget != this) widget->hide();
  hide();
}

}  // namespace vidorel::app
