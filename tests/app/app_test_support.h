#pragma once

#include <QApplication>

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
    return app;
  }();
  return *application;
}

}  // namespace vidorel::test_support
