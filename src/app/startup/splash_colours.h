#pragma once

#include <QColor>
#include <QString>

namespace vidorel::app {

// The splash card's six colours, picked from the main window's background.
struct SplashColours {
  QColor bg;      // card
  QColor bg2;     // bar trough, message frame border
  QColor accent;  // brand, bar
  QColor text;    // icon, name, status
  QColor muted;   // site, subtitle, version
  QColor card;    // message frame
  bool dark = false;
};

SplashColours bright_splash_colours();
SplashColours dark_splash_colours();

// Dark when the background reads "#rrggbb" with r + g + b below 400; any other
// text (a colour name, a short or malformed form) gives the bright set.
SplashColours splash_colours(const QString& background);
// An invalid colour gives the bright set.
SplashColours splash_colours(const QColor& background);

}  // namespace vidorel::app
