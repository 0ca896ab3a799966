/*
 * Builds a dialog around one read-only text field with a Close button below it. The text is set
 * once from the caller's string, and the dialog frees itself on closing.
 */
#include "windows/share_dialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "style/app_style.h"

namespace vidorel::app {

QDialog* make_share_dialog(const QString& post, QWidget* parent) {
  auto* dialog = new QDialog(parent);
  dialog->setObjectName(QStringLiteral("share_dialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(QStringLiteral("📋 اطلاعات فیلم برای اشتراک‌گذاری"));
  dialog->resize(720, 780);
  auto* layout = new QVBoxLayout(dialog);
  auto* text = new QPlainTextEdit(dialog);
  text->setObjectName(QStringLiteral("share_text"));
  text->setReadOnly(true);
  text->setFont(app_font(11));
  text->setPlainText(post);
  // Stretch 1 gives the text the extra height when the dialog grows.
  layout->addWidget(text, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
  // A Close button has the reject role, so its click arrives as rejected().
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
  layout->addWidget(buttons);
  return dialog;
}

}  // namespace vidorel::app
