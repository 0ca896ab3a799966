#pragma once

#include <QString>

class QDialog;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace vidorel::app {

// The frame the about and help windows share: modal, fixed size, the main
// window's background, one borderless column 18 pixels from every edge.
struct TextDialog {
  QDialog* dialog;
  QVBoxLayout* column;
};
TextDialog make_text_dialog(QWidget* parent, const QString& title, int width, int height);

// One line of text in "Segoe UI", at the left edge unless centred.
QLabel* add_dialog_line(TextDialog& window, const QString& text, int points, bool bold, const char* colour,
                        bool centred = false, int indent = 0);

// The centred "بستن" button (primary) that closes the window.
void add_close_button(TextDialog& window, int space_above, int space_below);

}  // namespace vidorel::app
