/*
 * Shows modal message boxes and yes/no questions, or hands them to an installed answerer instead.
 * Messages pass through show_message() and questions through ask_yes_no(); both look at the one
 * answerer() slot before they build a box. ScopedBoxAnswers swaps that slot in and out.
 */
#include "windows/message_box.h"

#include <QWidget>

namespace vidorel::app {
namespace {

// Empty until a ScopedBoxAnswers fills it; an empty function tests false, which sends the boxes to
// the screen.
ScopedBoxAnswers::Answerer& answerer() {
  static ScopedBoxAnswers::Answerer current;
  return current;
}

}  // namespace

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
  box.setDefaultButton(QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

}  // namespace vidorel::app
