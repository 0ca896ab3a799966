#pragma once

#include <QMainWindow>

class QPlainTextEdit;

namespace vidorel::app {

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainWindow(QWidget* parent = nullptr);

  // Appends "[HH:MM:SS] line" to the log panel.
  void log_message(const QString& line);

 private:
  QPlainTextEdit* log_panel_ = nullptr;
};

}  // namespace vidorel::app
