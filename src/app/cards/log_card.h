#pragma once

#include <QFrame>

class QPlainTextEdit;
class QPushButton;

namespace vidorel::app {

// The side panel's log: "[HH:MM:SS] message" lines, never trimmed by count.
// Its header holds "🔄" (the program's reset, which the window does) and "🗑".
class LogCard : public QFrame {
  Q_OBJECT

 public:
  explicit LogCard(QWidget* parent = nullptr);

  // The panel's text, lines separated by "\n".
  QString text() const;
  void log_message(const QString& message);
  void clear_log();
  // Empties the panel without a line of its own.
  void empty();
  void set_reset_enabled(bool enabled);

 signals:
  void reset_requested();

 private:
  QPlainTextEdit* text_log_ = nullptr;
  QPushButton* reset_button_ = nullptr;
};

}  // namespace vidorel::app
