#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace vidorel::app {

// Top-left corner that centres a window of `window` size on `screen`, never
// off the top or left edge: (max(0, w/2 - width/2), max(0, h/2 - height/2)).
QPoint centred_origin(QSize screen, QSize window);

// The screen's area free of panels and task bars, where the window stands or
// would open.
QRect available_area(const QWidget* window);

// `size`, no larger than the available area less the window frame.
QSize fitted_size(const QWidget* window, QSize size);

// Resizes the window to `size`, fitted into the available area, and centres it there.
void place_centred(QWidget* window, QSize size);

// A window about to show: no larger than the available area and wholly inside
// it, so its buttons stay in view on a small screen.
void fit_into_screen(QWidget* window);

// From now on every dialog of the program is fitted into the
// screen as it shows. Call once after the application object exists.
void install_screen_fitting();

}  // namespace vidorel::app
