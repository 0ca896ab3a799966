/*
 * Keeps windows inside the part of the screen that panels leave free. available_area finds that
 * part and fitted_size cuts a wanted size down to it, less the window frame. Both placing
 * functions build on these two: place_centred sets a size and centres it, while fit_into_screen
 * starts from the window's present size and position and changes only what does not fit. An event
 * filter on the application object runs the latter for each dialog as it shows.
 */
#include "app/main_window/window_placement.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace vidorel::app {
namespace {

// What a window manager adds around the client area: a title bar and borders.
constexpr QSize FRAME_ALLOWANCE(16, 40);

const QScreen* screen_of(const QWidget* window) {
  if (window && window->screen()) return window->screen();
  return QGuiApplication::primaryScreen();
}

class ScreenFitting : public QObject {
 public:
  using QObject::QObject;
  // Returning false in every case lets the event go on to its receiver; true would swallow it.
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() != QEvent::Show) return false;
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget && widget->isWindow() && qobject_cast<QDialog*>(widget)) fit_into_screen(widget);
    return false;
  }
};

}  // namespace

// On a 1024x600 screen an 800x700 window gets x = 512 - 400 = 112 and y = max(0, 300 - 350) = 0.
QPoint centred_origin(QSize screen, QSize window) {
  return {std::max(0, screen.width() / 2 - window.width() / 2),
          std::max(0, screen.height() / 2 - window.height() / 2)};
}

QRect available_area(const QWidget* window) {
  const QScreen* screen = screen_of(window);
  return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 600);
}

QSize fitted_size(const QWidget* window, QSize size) {
  const QRect area = available_area(window);
  // Off a window manager (the tests' screens) the frame takes nothing.
  const bool framed = window && window->isVisible() && window->frameGeometry() != window->geometry();
  const QSize frame = framed ? window->frameGeometry().size() - window->size() : FRAME_ALLOWANCE;
  // The floor comes last and so wins over the area. With 1024x600 free and the 16x40 allowance,
  // 1200x300 becomes 1008x300.
  return size.boundedTo(area.size() - frame).expandedTo(QSize(200, 150));
}

void place_centred(QWidget* window, QSize size) {
  const QSize fitted = fitted_size(window, size);
  window->resize(fitted);
  const QRect area = available_area(window);
  // The origin is relative to the area, so its corner is added to clear a panel at the left or
  // top.
  window->move(area.topLeft() + centred_origin(area.size(), fitted));
}

void fit_into_screen(QWidget* window) {
  const QRect area = available_area(window);
  const QSize fitted = fitted_size(window, window->size());
  // A fixed-size window that the screen cannot hold gives way as well.
  if (window->minimumSize().width() > fitted.width() || window->minimumSize().height() > fitted.height())
    window->setMinimumSize(window->minimumSize().boundedTo(fitted));
  if (window->maximumSize().width() > fitted.width() || window->maximumSize().height() > fitted.height())
    window->setMaximumSize(window->maximumSize().boundedTo(fitted).expandedTo(window->minimumSize()));
  // The limits above are loosened first, because Qt holds a resize within the minimum and maximum
  // size.
  if (fitted != window->size()) window->resize(fitted);
  QRect placed(window->pos(), window->size());
  const QSize frame = FRAME_ALLOWANCE;
  // Right and bottom are corrected before left and top, so a window too large for both keeps its
  // top-left corner in view. With area.right() at 1023, a 400 wide window at x = 700 ends at 1099
  // and is moved to end at 1007, so x = 608.
  if (placed.right() + frame.width() > area.right()) placed.moveRight(area.right() - frame.width());
  if (placed.bottom() + frame.height() > area.bottom()) placed.moveBottom(area.bottom() - frame.height());
  if (placed.left() < area.left()) placed.moveLeft(area.left());
  if (placed.top() < area.top()) placed.moveTop(area.top());
  if (placed.topLeft() != window->pos()) window->move(placed.topLeft());
}

void install_screen_fitting() {
  // A second filter would fit each dialog twice. Without an application object the pointer stays
  // null, so a later call can still install it.
  static ScreenFitting* fitting = nullptr;
  if (fitting != nullptr || QCoreApplication::instance() == nullptr) return;
  fitting = new ScreenFitting(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(fitting);
}

}  // namespace vidorel::app
