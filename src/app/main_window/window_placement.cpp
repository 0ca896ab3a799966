/*
 * Resizes a window and centres it on the full geometry of the screen it is on.
 */
#include "main_window/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace vidorel::app {

QPoint centred_origin(QSize screen, QSize window) {
  return {std::max(0, screen.width() / 2 - window.width() / 2),
          std::max(0, screen.height() / 2 - window.height() / 2)};
}

void place_centred(QWidget* window, QSize size) {
  window->resize(size);
  const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  // A second screen may start at (1920, 0); centred_origin counts from zero, so that corner is
  // added.
  const QRect area = screen->geometry();
  window->move(area.topLeft() + centred_origin(area.size(), size));
}

}  // namespace vidorel::app
