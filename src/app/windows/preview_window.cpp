/*
 * Builds the dialog that shows a plan's text without letting it be edited. The dialog owns the
 * widgets inside it and WA_DeleteOnClose frees the dialog, so a caller must not use the pointer
 * after closing.
 */
#include "windows/preview_window.h"

#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "style/app_style.h"

namespace vidorel::app {

QDialog* make_preview_window(const QString& plan_text, QWidget* parent) {
  auto* dialog = new QDialog(parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setObjectName(QStringLiteral("preview_window"));
  dialog->setWindowTitle(QStringLiteral("🔍 پیش‌نمایش ساخت"));
  dialog->resize(760, 520);
  auto* column = new QVBoxLayout(dialog);
  column->setContentsMargins(18, 18, 18, 18);
  auto* text = new QPlainTextEdit(dialog);
  text->setObjectName(QStringLiteral("preview_text"));
  text->setReadOnly(true);
  // Paths read left to right; the Persian notes still shape on their own.
  text->setLayoutDirection(Qt::LeftToRight);
  // One path stays on one line; a long one scrolls sideways.
  text->setLineWrapMode(QPlainTextEdit::NoWrap);
  text->setPlainText(plan_text);
  column->addWidget(text);
  auto* close = make_button(QStringLiteral("بستن"), "primary", dialog);
  close->setObjectName(QStringLiteral("close_button"));
  // accept() closes the dialog, and that close brings the deletion.
  QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
  column->addWidget(close, 0, Qt::AlignHCenter);
  return dialog;
}

}  // namespace vidorel::app
