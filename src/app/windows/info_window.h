#pragma once

#include <QString>

class QDialog;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace vidorel::app {

// The frame the about and help windows share: modal, fixed size, the main
// window's background, one borderless column 18 pixels from every edge.
struct InfoWindow {
  QDialog* dialog;
  QVBoxLayout* column;
};
InfoWindow make_info_window(QWidget* parent, const QString& title, int width, int height);

// One line of text in "Segoe UI", at the left edge unless centred.
QLabel* add_info_line(InfoWindow& window, const QString& text, int points, bool bold, const char* colour,
                      bool centred = false, int indent = 0);

// The centred "بستن" button (primary) that closes the window.
void add_close_button(InfoWindow& window, int space_above, int space_below);

}  // namespace vidorel::app
