#pragma once

// The composite poster's texts. The info box's column holds the title, the
// fact lines and the summary, right-aligned at x = 1278: text that fits is
// drawn at its own size; a title or fact too wide first shrinks (to 80 %),
// then wraps; the summary shrinks (to 75 %) to fit the box and ends with "…"
// where it still does not. No ink leaves the box or enters the areas kept
// off. An actor's name shrinks (to 70 %), then ends with "…", to stay in its
// photo's slot.

#include <QImage>
#include <QRect>
#include <string>
#include <vector>

#include "common/json_io.h"
#include "imaging/persian_text.h"

namespace vidorel::imaging {

// Where the column's ink may lie on the 2000 × 1500 canvas: inside the inner
// edge of the info box's frame (x 28 … 1281, y 68 … 1007) with a margin, and
// clear of keep_off (the logo and its captions, which are drawn later).
struct TextArea {
  int left = 38;
  int right = 1278;
  int top = 68;
  int bottom = 1003;
  std::vector<QRect> keep_off;
};

void draw_info_column(QImage& canvas, const Json& info_dict, const std::string& summary,
                      const TextArea& area = {});

// The name under the 80-pixel photo at photo_x, its ink within the photo's
// 100-pixel slot less a margin, so that neighbouring names never touch.
void draw_cast_name(QImage& canvas, const std::string& name, int photo_x, FontSizes& fonts);

}  // namespace vidorel::imaging
