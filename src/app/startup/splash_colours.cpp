#include "app/startup/splash_colours.h"

namespace vidorel::app {
namespace {

QColor hex(const char* text) { return QColor(QString::fromLatin1(text)); }

}  // namespace

SplashColours bright_splash_colours() {
  return {hex("#d35400"), hex("#c04a00"), hex("#ffffff"), hex("#ffffff"),
          hex("#ffe4d4"), hex("#e85e0a"), false};
}

SplashColours dark_splash_colours() {
  return {
      hex("#2a1f18"), hex("#3d2a20"), hex("#e67e22"), hex("#f5ebe5"), hex("#c4a88a"), hex("#3d2a20"), true};
}

SplashColours splash_colours(const QString& background) {
  if (background.size() != 7 || background.front() != u'#') return bright_splash_colours();
  int sum = 0;
  // Channels start at positions 1, 3 and 5. "#808080" sums to 3 x 128 = 384 and is dark; "#868686"
  // sums to 402 and is bright.
  for (int i = 1; i < 7; i += 2) {
    bool ok = false;
    const int channel = background.mid(i, 2).toInt(&ok, 16);
    // toInt accepts a sign or blanks; only two hex digits count as a channel.
    if (!ok || !background[i].isLetterOrNumber() || !background[i + 1].isLetterOrNumber())
      return bright_splash_colours();
    sum += channel;
  }
  return sum < 400 ? dark_splash_colours() : bright_splash_colours();
}

SplashColours splash_colours(const QColor& background) {
  if (!background.isValid()) return bright_splash_colours();
  // HexRgb leaves out any alpha, so the text has the seven characters the other overload requires.
  return splash_colours(background.name(QColor::HexRgb));
}

}  // namespace vidorel::app
