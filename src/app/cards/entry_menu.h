#pragma once

class QLineEdit;

namespace vidorel::app {

// Right-click menu with "Copy" (the selection) and "Paste" (at the cursor),
// opened at the pointer's screen position.
void add_context_menu(QLineEdit* entry);

// What the two entries do, also reachable without the menu.
void copy_selection(QLineEdit* entry);
void paste_at_cursor(QLineEdit* entry);

}  // namespace vidorel::app
