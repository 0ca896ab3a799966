#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

class QWidget;

namespace vidorel::app {

// The three looks of the Theme menu; the light one is in force at every start.
enum class Theme { light, web, dark };

// Restyles the whole program at once: the application's style sheet and
// palette change, so every open window and every window opened later takes
// the look. Nothing records the choice.
void apply_theme(Theme theme);
Theme current_theme();

// The look's style sheet and palette, for the application.
QString style_sheet(Theme theme);
QPalette theme_palette(Theme theme);

// The main window's background in the look in force (the splash picks its
// colours from it).
QColor window_background();

// Gives a dialog of its own the main window's background in the look in force.
void fill_with_window_background(QWidget* window);

// A button made without a style ("buttonStyle"), such as a dialog's, looks
// by the words of its label: destructive acts first, then downloads, makes
// and saves. The light look colours them; the others give all plain buttons
// one look. The look lands in the button's "plainLook" property
// ("ordinary", "danger", "success"), set when the button is polished and
// again at every theme switch.
enum class PlainButtonLook { ordinary, danger, success };
PlainButtonLook plain_button_look(const QString& text);

}  // namespace vidorel::app
