#pragma once

#include <QRect>
#include <QSize>

namespace vidorel::app {

// Where the revealed main window goes and the least size it may keep there.
struct RevealPlacement {
  QRect geometry;
  QSize minimum;
};

// The window opens 900 x 800 (its 900 x 650 minimum over the 680 x 800 asked
// for) with its left edge where a 680-pixel window would be centred, but
// wholly inside the screen's available area: the size shrinks to the area
// (the minimum with it where the area is smaller) and the window moves in.
RevealPlacement reveal_placement(const QRect& available);

}  // namespace vidorel::app
