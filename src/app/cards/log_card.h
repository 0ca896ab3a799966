#pragma once

#include <QFrame>

class QPlainTextEdit;
class QPushButton;

namespace vidorel::app {

// The side panel's log: "[HH:MM:SS] message" lines, never trimmed by count.
class LogCard : public QFrame {
  Q_OBJECT

 public:
  explicit LogCard(QWidget* parent = nullptr);

  QPlainTextEdit* text_log() const { return text_log_; }
  void log_message(const QString& message);
  void clear_log();

 private:
  QPlainTextEdit* text_log_ = nullptr;
};

}  // namespace vidorel::app
