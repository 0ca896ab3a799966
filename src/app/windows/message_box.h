#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>
#include <string>

class QWidget;

namespace vidorel::app {

// One box as a window asks for it.
struct BoxRequest {
  QMessageBox::Icon icon = QMessageBox::Information;
  QString title;
  QString text;
  bool question = false;  // a yes/no question rather than a message
};

// A modal message box (OK) in front of parent.
void show_message(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text);
void show_information(QWidget* parent, const QString& title, const QString& text);
void show_warning(QWidget* parent, const QString& title, const QString& text);
void show_error(QWidget* parent, const QString& title, const QString& text);
// "ذخیره نشد: " and the reason a settings or history write gave.
QString save_failure_text(const std::string& reason);

// A modal yes/no question; "no" is the default button and what closing the box means.
bool ask_yes_no(QWidget* parent, const QString& title, const QString& text,
                QMessageBox::Icon icon = QMessageBox::Question);

// The text of a box's standard button in the language of Qt's texts: no
// mnemonic ampersand inside a Persian word.
QString message_box_button_text(QMessageBox::StandardButton button);

// For tests: while one lives, every box goes to the answerer instead of the
// screen; its result answers a question (ignored for a message). Boxes are
// only ever shown on the interface thread, so one answerer at a time suffices.
class ScopedBoxAnswers {
 public:
  using Answerer = std::function<bool(const BoxRequest& request)>;
  explicit ScopedBoxAnswers(Answerer answerer);
  ~ScopedBoxAnswers();
  ScopedBoxAnswers(const ScopedBoxAnswers&) = delete;
  ScopedBoxAnswers& operator=(const ScopedBoxAnswers&) = delete;

 private:
  Answerer previous_;
};

}  // namespace vidorel::app
