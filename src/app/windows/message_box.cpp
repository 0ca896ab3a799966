#include "app/windows/message_box.h"

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "app/language/language_switch.h"
#include "app/qt_text.h"

namespace vidorel::app {
namespace {

// Empty until a ScopedBoxAnswers fills it; an empty function tests false, which sends the boxes to
// the screen.
ScopedBoxAnswers::Answerer& answerer() {
  static ScopedBoxAnswers::Answerer current;
  return current;
}

bool english() { return qt_texts_language() == "en"; }

// About a line of the widest box on a 1024 pixels wide screen.
constexpr qsizetype LONGEST_UNBROKEN_RUN = 64;

// Our own button texts: Qt's Persian ones carry a mnemonic ampersand inside
// the word, and its underline breaks the letters' joining.
QString button_text(QMessageBox::StandardButton button) {
  const bool en = english();
  switch (button) {
    case QMessageBox::Yes:
      return en ? QStringLiteral("&Yes") : QStringLiteral("بله");
    case QMessageBox::No:
      return en ? QStringLiteral("&No") : QStringLiteral("نه");
    case QMessageBox::Cancel:
      return en ? QStringLiteral("Cancel") : QStringLiteral("انصراف");
    default:
      break;
  }
  return en ? QStringLiteral("OK") : QStringLiteral("تأیید");
}

// A box of the program: paths and links inside its text read left to right,
// Persian text stands at the right, and the box grows with its text.
void dress(QMessageBox& box) {
  // A link or path that fits on a line of the box is never broken inside.
  box.setText(unbroken_isolates(isolate_paths(box.text()), LONGEST_UNBROKEN_RUN));
  for (auto* button : box.buttons()) {
    const auto which = box.standardButton(button);
    if (which != QMessageBox::NoButton) button->setText(button_text(which));
  }
  if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
    // A plain label lays every line out in its own direction: taken from the
    // text, Persian reads from the right and stands there, English from the left.
    label->setLayoutDirection(box.text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    // No fixed width: the box measures the unwrapped text when it is shown
    // and turns wrapping on only when that is wider than it may grow, and a
    // minimum width of ours would stand in for that measure and leave long
    // lines cut at the edge.
  }
}

}  // namespace

QString message_box_button_text(QMessageBox::StandardButton button) { return button_text(button); }

ScopedBoxAnswers::ScopedBoxAnswers(Answerer answerer_in) : previous_(std::move(answerer())) {
  answerer() = std::move(answerer_in);
}

// Putting the former answerer back lets scopes nest, as long as they end in reverse order.
ScopedBoxAnswers::~ScopedBoxAnswers() { answerer() = std::move(previous_); }

void show_message(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text) {
  if (const auto& answer = answerer()) {
    answer(BoxRequest{icon, title, text, false});
    return;
  }
  QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
  dress(box);
  box.exec();
}

void show_information(QWidget* parent, const QString& title, const QString& text) {
  show_message(parent, QMessageBox::Information, title, text);
}

void show_warning(QWidget* parent, const QString& title, const QString& text) {
  show_message(parent, QMessageBox::Warning, title, text);
}

void show_error(QWidget* parent, const QString& title, const QString& text) {
  show_message(parent, QMessageBox::Critical, title, text);
}

bool ask_yes_no(QWidget* parent, const QString& title, const QString& text, QMessageBox::Icon icon) {
  if (const auto& answer = answerer()) return answer(BoxRequest{icon, title, text, true});
  QMessageBox box(icon, title, text, QMessageBox::Yes | QMessageBox::No, parent);
  dress(box);
  box.setDefaultButton(QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

QString save_failure_text(const std::string& reason) {
  // The reason may be a system's English with a path, or Persian: an isolate
  // that takes its direction from its own first letter keeps either whole.
  return QStringLiteral("ذخیره نشد: ") + QChar(0x2068) + qt(reason) + QChar(0x2069);
}

}  // namespace vidorel::app
