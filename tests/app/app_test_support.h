#pragma once

#include <QApplication>
#include <QColor>
#include <QGlyphRun>
#include <QImage>
#include <QRect>
#include <QTextLayout>
#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "app/main_window/window_placement.h"
#include "app/style/app_style.h"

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

// The characters of a laid-out range of `text` in the order they are drawn,
// left to right; the direction marks, drawn as nothing, are left out. (A
// document block's layout does not hold its text, hence the text apart.)
inline QString drawn_order(const QTextLayout& layout, const QString& text, qsizetype from, qsizetype length) {
  std::vector<std::pair<double, QChar>> drawn;
  for (qsizetype i = from; i < from + length; ++i) {
    const ushort code = text[i].unicode();
    if (code >= 0x2066 && code <= 0x2069) continue;
    const auto runs = layout.glyphRuns(static_cast<int>(i), 1);
    if (runs.isEmpty() || runs.front().positions().isEmpty()) continue;
    drawn.emplace_back(runs.front().positions().front().x(), text[i]);
  }
  std::stable_sort(drawn.begin(), drawn.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  QString order;
  for (const auto& [x, c] : drawn) order += c;
  return order;
}

// Where `piece` (compared without direction marks) starts and how long it is
// in `text`, marks inside it included; {-1, 0} when it is not there.
inline std::pair<qsizetype, qsizetype> marked_range(const QString& text, const QString& piece) {
  const auto plain = [](QString part) {
    for (const ushort mark : {0x2066, 0x2067, 0x2068, 0x2069}) part.remove(QChar(mark));
    return part;
  };
  for (qsizetype from = 0; from < text.size(); ++from) {
    if (plain(QString(text[from])).isEmpty()) continue;
    for (qsizetype to = from + 1; to <= text.size(); ++to)
      if (plain(text.mid(from, to - from)) == piece) return {from, to - from};
  }
  return {-1, 0};
}

// A text laid out on one unbounded line in the given direction, as a view draws it.
inline void lay_out_line(QTextLayout& layout, const QString& text, Qt::LayoutDirection direction) {
  layout.setText(text);
  layout.setFont(QApplication::font());
  QTextOption option;
  option.setTextDirection(direction);
  layout.setTextOption(option);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
}

}  // namespace vidorel::test_support
