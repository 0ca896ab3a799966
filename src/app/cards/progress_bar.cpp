/*
 * Keeps a value and an optional maximum, and paints their share as a rounded bar; the setters only
 * store and schedule a repaint, and paintEvent works out the length from percent().
 */
#include "cards/progress_bar.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace vidorel::app {

ProgressBar::ProgressBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("progress_bar"));
  setFixedHeight(24);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// 5 of 20 gives 25; with a maximum of 0 or less, 5 itself means 5 percent, which also avoids a
// division by zero.
double ProgressBar::percent() const { return maximum_ > 0 ? value_ / maximum_ * 100.0 : value_; }

void ProgressBar::set(double value) {
  value_ = value;
  drawn_ = true;
  update();
}

void ProgressBar::configure(double maximum, double value) {
  maximum_ = maximum;
  set(value);
}

void ProgressBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  const double top = (height() - 20) / 2.0;
  QPainterPath trough;
  trough.addRoundedRect(QRectF(0, top, width(), 20), 10, 10);
  painter.fillPath(trough, QColor(0xec, 0xf0, 0xf1));
  if (!drawn_ || percent() <= 0) return;
  // Two pixels stay free at each end: at width 204, 50 percent gives 100 pixels. Shares above 100
  // fill the trough and no more.
  const int length = static_cast<int>((width() - 4) * std::min(percent(), 100.0) / 100.0);
  if (length <= 0) return;
  QPainterPath bar;
  bar.addRoundedRect(QRectF(2, top + 2, length, 16), 8, 8);
  // The same threshold as complete(), so the colour and that answer agree.
  painter.fillPath(bar, percent() >= 99.9 ? QColor(0x27, 0xae, 0x60) : QColor(0x34, 0x98, 0xdb));
}

}  // namespace vidorel::app
