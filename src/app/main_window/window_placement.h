#pragma once

#include <QPoint>
#include <QSize>

class QWidget;

namespace vidorel::app {

// Top-left corner that centres a window of `window` size on `screen`, never
// off the top or left edge: (max(0, w/2 - width/2), max(0, h/2 - height/2)).
QPoint centred_origin(QSize screen, QSize window);

// Resizes the window and centres it on its screen.
void place_centred(QWidget* window, QSize size);

}  // namespace vidorel::app
