#pragma once

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QRect>
#include <cstdlib>

#include "main_window/window_placement.h"
#include "style/app_style.h"

namespace vidorel::test_support {

// The one application object of a window test executable, with the
// program's fonts and style sheet.
inline QApplication& test_application() {
  static int argc = 1;
  static char name[] = "vidorel-window-test";
  static char* argv[] = {name, nullptr};
  static QApplication* application = [] {
    auto* app = new QApplication(argc, argv);
    app->setLayoutDirection(Qt::RightToLeft);
    app::load_app_fonts();
    app->setFont(app::app_font(10));  // as the program sets it
    app->setStyleSheet(app::app_style_sheet());
    app::install_screen_fitting();
    return app;
  }();
  return *application;
}

// Whether the area of a grabbed widget holds a pixel within `tolerance` (sum of
// the channel differences) of the colour: glyph cores are drawn in the text colour.
inline bool area_holds_colour(const QImage& image, const QRect& area, const QColor& colour, int tolerance) {
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      if (std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
              std::abs(pixel.blue() - colour.blue()) <=
          tolerance)
        return true;
    }
  return false;
}

}  // namespace vidorel::test_support
