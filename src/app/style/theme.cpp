#include "style/theme.h"

#include <QApplication>

#include "style/app_style.h"

namespace vidorel::app {
namespace {

Theme& theme_in_force() {
  static Theme theme = Theme::light;
  return theme;
}

}  // namespace

void apply_theme(Theme theme) {
  theme_in_force() = theme;
  if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance()))
    application->setStyleSheet(style_sheet(theme));
}

Theme current_theme() { return theme_in_force(); }

QString style_sheet(Theme) { return app_style_sheet(); }

QColor window_background() { return QColor(QString::fromUtf8(WINDOW_BACKGROUND)); }

}  // namespace vidorel::app
