#include "app/startup/reveal_placement.h"

#include <algorithm>

namespace vidorel::app {
namespace {

constexpr QSize ASKED(680, 800);
constexpr QSize MINIMUM(900, 650);

// One axis: centred for the asked length, then moved back inside the area.
int place(int area_start, int area_length, int asked, int length) {
  // With a width of 900 in an area 1000 wide starting at 0, centring gives 500 - 340 = 160, but
  // the right edge allows at most 100, so the window starts at 100.
  const int centred = area_start + std::max(0, area_length / 2 - asked / 2);
  return std::max(area_start, std::min(centred, area_start + area_length - length));
}

}  // namespace

RevealPlacement reveal_placement(const QRect& available) {
  const QSize minimum(std::min(MINIMUM.width(), available.width()),
                      std::min(MINIMUM.height(), available.height()));
  const QSize wanted = ASKED.expandedTo(MINIMUM);
  const QSize size(std::min(wanted.width(), available.width()),
                   std::min(wanted.height(), available.height()));
  const QPoint origin(place(available.x(), available.width(), ASKED.width(), size.width()),
                      place(available.y(), available.height(), ASKED.height(), size.height()));
  return {QRect(origin, size), minimum};
}

}  // namespace vidorel::app
