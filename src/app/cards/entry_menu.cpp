/*
 * Gives a line input a small Copy and Paste menu in place of Qt's standard one. Paste goes through
 * a simulated key press, so event filters on the input can act on it first.
 */
#include "app/cards/entry_menu.h"

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>

namespace vidorel::app {

void copy_selection(QLineEdit* entry) {
  if (!entry->hasSelectedText()) return;
  QGuiApplication::clipboard()->setText(entry->selectedText());
}

void paste_at_cursor(QLineEdit* entry) {
  const QString text = QGuiApplication::clipboard()->text();
  if (text.isEmpty()) return;
  // As Ctrl+V, so that whoever watches the input's keys (the link rows'
  // several-links paste) sees the menu's paste too.
  QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
  // sendEvent() delivers before it returns, so the event can live on the stack.
  QCoreApplication::sendEvent(entry, &paste);
}

void add_context_menu(QLineEdit* entry) {
  entry->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(entry, &QWidget::customContextMenuRequested, entry, [entry](const QPoint&) {
    QMenu menu(entry);
    QObject::connect(menu.addAction(QStringLiteral("Copy")), &QAction::triggered, entry,
                     [entry] { copy_selection(entry); });
    QObject::connect(menu.addAction(QStringLiteral("Paste")), &QAction::triggered, entry,
                     [entry] { paste_at_cursor(entry); });
    // exec() blocks until the menu closes, which keeps the local menu alive for its actions.
    menu.exec(QCursor::pos());
  });
}

}  // namespace vidorel::app
