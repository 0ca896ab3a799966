/*
 * Edits one of two community links in a modal dialog shared by both. texts_of picks the wording
 * and the read and write functions for the chosen link, and make_link_dialog builds the form round
 * them without knowing which link it has. Save checks the text first, then stores it, and closes
 * the dialog only when both succeed. The menu commands reach this through edit_community_link,
 * which also reports a dialog that could not be built.
 */
#include "app/windows/link_dialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>
#include <string>

#include "app/main_window/main_window.h"
#include "app/menus/main_menu.h"
#include "app/qt_text.h"
#include "app/style/app_style.h"
#include "app/windows/message_box.h"
#include "common/log.h"
#include "sharing/community_links.h"

namespace vidorel::app {
namespace {

// What differs between the two dialogs. A further link needs another filled LinkTexts and a branch
// in texts_of, while the dialog code stays as it is.
struct LinkTexts {
  const char* object_name;
  const char* title;
  const char* label;
  const char* hint;  // the form of such an address
  const char* saved;
  const char* cannot_open;
  std::string (*current)();
  // False, with the reason, when the settings file could not be written.
  bool (*store)(const std::string&, std::string*);
};

// Static objects, so the returned reference outlives make_link_dialog; the Save handler still uses
// it when the button is clicked. Any value other than telegram gets the WhatsApp texts.
const LinkTexts& texts_of(CommunityLink link) {
  static const LinkTexts telegram{"telegram_link_dialog",
                                  "ویرایش لینک کانال تلگرام",
                                  "لینک کانال تلگرام",
                                  "t.me/...",
                                  "لینک کانال تلگرام ذخیره شد ✅",
                                  "باز کردن تنظیم لینک کانال ممکن نشد",
                                  &sharing::TELEGRAM_CHANNEL_LINK,
                                  &sharing::set_telegram_channel_link};
  static const LinkTexts whatsapp{
      "whatsapp_link_dialog",        "ویرایش لینک گروه واتساپ",        "لینک گروه واتساپ",
      "chat.whatsapp.com/...",       "لینک گروه واتساپ ذخیره شد ✅",    "باز کردن تنظیم لینک واتساپ ممکن نشد",
      &sharing::WHATSAPP_GROUP_LINK, &sharing::set_whatsapp_group_link};
  return link == CommunityLink::telegram ? telegram : whatsapp;
}

// The two schemes are isolated because their colon and slashes would otherwise be moved about by
// the right-to-left sentence.
QString refusal_text() {
  return QStringLiteral(
             "لینک باید یک نشانی وب باشد که با %1 یا %2 شروع می‌شود.\n"
             "برای برداشتن لینک، کادر را خالی بگذارید. چیزی ذخیره نشد.")
      .arg(ltr_isolated(QStringLiteral("http://")), ltr_isolated(QStringLiteral("https://")));
}

// A row of the dialog with its own margins.
QHBoxLayout* add_row(QVBoxLayout* column, int left, int top, int right, int bottom) {
  auto* row = new QHBoxLayout;
  row->setContentsMargins(left, top, right, bottom);
  column->addLayout(row);
  return row;
}

}  // namespace

QDialog* make_link_dialog(CommunityLink link, QWidget* parent) {
  const LinkTexts& texts = texts_of(link);
  auto* dialog = new QDialog(parent);
  dialog->setObjectName(QString::fromLatin1(texts.object_name));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setLayoutDirection(Qt::RightToLeft);
  dialog->setWindowTitle(QString::fromUtf8(texts.title));
  dialog->setFixedSize(520, 160);
  dialog->setModal(true);

  auto* column = new QVBoxLayout(dialog);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  const QString label_text = QString::fromUtf8(texts.label) + QStringLiteral(" (") +
                             ltr_isolated(QString::fromUtf8(texts.hint)) + QStringLiteral("):");
  auto* label = new QLabel(label_text, dialog);
  label->setObjectName(QStringLiteral("link_label"));
  auto* label_row = add_row(column, 16, 14, 16, 6);
  // At the left, as the rows fill from the right.
  label_row->addStretch(1);
  label_row->addWidget(label);

  auto* entry = make_entry(40, dialog);
  entry->setObjectName(QStringLiteral("link_entry"));
  entry->setAccessibleName(QString::fromUtf8(texts.label));
  // Addresses read left to right.
  entry->setLayoutDirection(Qt::LeftToRight);
  // The link is read when the dialog is built, so each opening starts from the value current at
  // that moment.
  entry->setText(qt(texts.current()));
  add_row(column, 16, 0, 16, 0)->addWidget(entry, 1);

  // Right to left: Save at the right, Close to its left.
  auto* buttons = add_row(column, 6, 12, 6, 12);
  buttons->setSpacing(6);
  auto* save = make_button(QStringLiteral("💾 ذخیره"), "success", dialog);
  save->setObjectName(QStringLiteral("save_link_button"));
  save->setAccessibleName(save->text());
  // Enter in the entry then acts as Save.
  save->setDefault(true);
  auto* close = make_button(QStringLiteral("❌ بستن"), "secondary", dialog);
  close->setObjectName(QStringLiteral("close_link_button"));
  close->setAccessibleName(close->text());
  buttons->addWidget(save);
  buttons->addWidget(close);
  buttons->addStretch(1);
  column->addStretch(1);

  QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
  QObject::connect(save, &QPushButton::clicked, dialog, [dialog, entry, &texts] {
    // The text is checked before anything is written. A refused one stays in the entry, which gets
    // the focus back for correction.
    const std::string link = utf8(entry->text());
    // Nothing but an empty text or a web address is kept: posts hand it on.
    if (!sharing::is_storable_link(link)) {
      show_warning(dialog, QStringLiteral("لینک نامعتبر"), refusal_text());
      entry->setFocus();
      return;
    }
    std::string error;
    if (!texts.store(link, &error)) {
      // The dialog stays, so the link is not lost and can be saved again.
      show_error(dialog, QStringLiteral("ذخیره نشد"), save_failure_text(error));
      return;
    }
    // Shown while the dialog is still open, as it is the box's parent; accept() closes it
    // afterwards.
    show_information(dialog, QStringLiteral("ذخیره شد"), QString::fromUtf8(texts.saved));
    dialog->accept();
  });
  entry->setFocus();
  return dialog;
}

// Only the building is guarded: an exception there is logged and shown in the link's own words,
// and no dialog is run.
void edit_community_link(CommunityLink link, QWidget* parent) {
  QDialog* dialog = nullptr;
  try {
    dialog = make_link_dialog(link, parent);
  } catch (const std::exception& e) {
    common::log_debug(std::string("link dialog: ") + e.what());
    show_error(parent, QStringLiteral("خطا"), QString::fromUtf8(texts_of(link).cannot_open));
    return;
  }
  // Returns when the dialog is closed. WA_DeleteOnClose has deleted it by then, so the pointer
  // must not be used after this line.
  dialog->exec();
}

// Without a menu nothing is bound. Each command keeps the plain window pointer, which becomes the
// dialog's parent.
void install_link_dialogs(MainWindow* window) {
  auto* menu = main_menu_of(window);
  if (!menu) return;
  menu->set_command(MenuCommand::edit_telegram_link,
                    [window] { edit_community_link(CommunityLink::telegram, window); });
  menu->set_command(MenuCommand::edit_whatsapp_link,
                    [window] { edit_community_link(CommunityLink::whatsapp, window); });
}

}  // namespace vidorel::app
