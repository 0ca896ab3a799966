#pragma once

#include <QColor>
#include <QString>

namespace vidorel::app {

// The three looks of the Theme menu; the light one is in force at every start.
enum class Theme { light, web, dark };

// Restyles the whole program at once: every open window and every window
// opened later takes the look.
void apply_theme(Theme theme);
Theme current_theme();

// The look's style sheet, for the application.
QString style_sheet(Theme theme);

// The main window's background in the look in force (the splash picks its
// colours from it).
QColor window_background();

}  // namespace vidorel::app
