/*
 * Gives a line edit a two-entry context menu in place of Qt's standard one, with both actions
 * working through the system clipboard.
 */
#include "cards/entry_menu.h"

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>

namespace vidorel::app {

void copy_selection(QLineEdit* entry) {
  // Without this check an empty selection would overwrite what the clipboard holds.
  if (!entry->hasSelectedText()) return;
  QGuiApplication::clipboard()->setText(entry->selectedText());
}

void paste_at_cursor(QLineEdit* entry) {
  const QString text = QGuiApplication::clipboard()->text();
  // insert() replaces the selected text, if there is a selection.
  if (!text.isEmpty()) entry->insert(text);
}

void add_context_menu(QLineEdit* entry) {
  entry->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(entry, &QWidget::customContextMenuRequested, entry, [entry](const QPoint&) {
    QMenu menu(entry);
    QObject::connect(menu.addAction(QStringLiteral("Copy")), &QAction::triggered, entry,
                     [entry] { copy_selection(entry); });
    QObject::connect(menu.addAction(QStringLiteral("Paste")), &QAction::triggered, entry,
                     [entry] { paste_at_cursor(entry); });
    // exec() blocks until the menu closes, so a menu on the stack is enough.
    menu.exec(QCursor::pos());
  });
}

}  // namespace vidorel::app
