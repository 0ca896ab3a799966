#include "app/startup/splash.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <algorithm>

#include "app/style/app_style.h"
#include "version.h"

namespace vidorel::app {
namespace {

// Segoe UI where the system has it, the program's own font elsewhere.
QFont splash_font(int points, bool bold) {
  QFont font;
  font.setFamilies({QStringLiteral("Segoe UI"), app_font_family()});
  font.setPointSize(points);
  font.setBold(bold);
  return font;
}

QPainterPath rounded_outline() {
  QPainterPath path;
  path.addRoundedRect(QRectF(0, 0, SPLASH_WIDTH, SPLASH_HEIGHT), SPLASH_RADIUS, SPLASH_RADIUS);
  return path;
}

}  // namespace

bool window_opacity_supported() {
  const QString platform = QGuiApplication::platformName();
  return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal") &&
         !platform.startsWith(QLatin1String("wayland"));
}

// Multiplying before dividing keeps the precision: 60 percent gives 20760 / 100 = 207 pixels, the
// fraction dropped.
int splash_bar_width(int percent) { return SPLASH_BAR_MAX * std::clamp(percent, 0, 100) / 100; }

SplashWindow::SplashWindow(const SplashColours& colours, const QString& site)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint),
      colours_(colours),
      site_(site),
      status_(QStringLiteral("در حال بارگذاری...")) {
  setObjectName(QStringLiteral("splash"));
  setWindowTitle(QStringLiteral("Vidorel - Quorvel"));
  setFixedSize(SPLASH_WIDTH, SPLASH_HEIGHT);
  // The corners outside the outline are cut away, as a window region does.
  setMask(QRegion(rounded_outline().toFillPolygon().toPolygon()));
  // Qt then skips erasing the background, so paintEvent() has to cover the whole rectangle itself,
  // which its first fill does.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void SplashWindow::set_bar_width(int width) {
  bar_width_ = std::clamp(width, 0, SPLASH_BAR_MAX);
  update();
}

void SplashWindow::set_status(const QString& text) {
  status_ = text;
  update();
}

void SplashWindow::draw_text(QPainter& painter, int y, const QString& text, int points, bool bold,
                             const QColor& colour) {
  painter.setFont(splash_font(points, bold));
  painter.setPen(colour);
  // Centred on (260, y), as the card's layout gives each item's centre.
  painter.drawText(QRect(0, y - 60, SPLASH_WIDTH, 120), Qt::AlignCenter, text);
}

void SplashWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(rect(), colours_.bg);
  painter.fillPath(rounded_outline(), colours_.bg);

  draw_text(painter, 55, QStringLiteral("Quorvel"), 18, true, colours_.accent);
  if (!site_.isEmpty()) draw_text(painter, 78, site_, 10, false, colours_.muted);
  draw_text(painter, 155, QStringLiteral("🎬"), 72, false, colours_.text);
  draw_text(painter, 225, QStringLiteral("Vidorel"), 34, true, colours_.text);
  draw_text(painter, 258, QStringLiteral("مدیریت فیلم با لینک IMDb"), 12, false, colours_.muted);
  draw_text(painter, 285, QStringLiteral("نسخه ") + QString::fromUtf8(VERSION), 11, false, colours_.muted);

  painter.setRenderHint(QPainter::Antialiasing, false);
  // The trough is 2 pixels larger than the full bar on every side: 346 + 4 = 350 wide and 6 + 4 =
  // 10 high.
  painter.fillRect(QRect(85, 320, 350, 10), colours_.bg2);
  if (bar_width_ > 0) painter.fillRect(QRect(87, 322, bar_width_, 6), colours_.accent);

  const QRect frame(60, 348, 400, 52);
  painter.fillRect(frame, colours_.card);
  painter.setPen(colours_.bg2);
  // A one-pixel outline is drawn one pixel beyond the rectangle's width and height, so both are
  // reduced by one to keep it on the filled frame.
  painter.drawRect(frame.adjusted(0, 0, -1, -1));
  painter.setFont(splash_font(11, false));
  painter.setPen(colours_.text);
  painter.drawText(QRect(70, 348, 380, 52), Qt::AlignCenter | Qt::TextWordWrap, status_);
}

Splash::Splash(const SplashColours& colours, const QString& site, QObject* parent)
    : QObject(parent), window_(new SplashWindow(colours, site)) {}

// The card has no parent widget, so it is deleted here; the pointer is null if the card has
// already gone, and deleting null does nothing.
Splash::~Splash() { delete window_.data(); }

void Splash::show() {
  if (!exists() || closing_) return;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    window_->move(area.x() + (area.width() - SPLASH_WIDTH) / 2,
                  area.y() + (area.height() - SPLASH_HEIGHT) / 2);
  }
  window_->show();
  window_->repaint();
  QCoreApplication::processEvents();
}

void Splash::update_progress(int percent, const QString& status) {
  if (!exists() || closing_) return;
  // After 60 percent the bar is 207 wide, so a later call with 10 percent, worth 34, leaves it at
  // 207.
  window_->set_bar_width(std::max(window_->bar_width(), splash_bar_width(percent)));
  if (!status.isEmpty()) window_->set_status(status);
  emit progress_shown(percent, status);
  if (window_->isVisible()) window_->repaint();
  // Comes last because a handler run here may close the card; nothing after it touches the window.
  QCoreApplication::processEvents();
}

void Splash::close() {
  if (closing_ || finished_) return;
  closing_ = true;
  // With the card already gone there is nothing to fade, but closed() must still be emitted, as
  // the main window's reveal may be waiting for it.
  if (!exists()) {
    finish();
    return;
  }
  fade_step_ = 0;
  fade_timer_ = new QTimer(this);
  fade_timer_->setInterval(SPLASH_FADE_STEP_MS);
  connect(fade_timer_, &QTimer::timeout, this, &Splash::fade_step);
  fade_step();
  fade_timer_->start();
}

// close() makes the first call itself and the timer the rest. Steps 0 to 20 lower the opacity from
// 1.0 to 0.0, and the next call finds the count at 21 and finishes, about 210 ms after close().
// Without opacity support the steps still run, so the timing stays the same.
void Splash::fade_step() {
  if (!exists() || fade_step_ >= SPLASH_FADE_STEPS) {
    finish();
    return;
  }
  // 1.00, 0.95 ... 0.00
  if (window_opacity_supported()) window_->setWindowOpacity(1.0 - 0.05 * fade_step_);
  ++fade_step_;
}

void Splash::finish() {
  if (finished_) return;
  finished_ = true;
  if (fade_timer_) fade_timer_->stop();
  if (exists()) {
    window_->hide();
    window_->deleteLater();
    // Deletion waits for the event loop, so the pointer is cleared now to make exists() false
    // before closed() reaches its receivers.
    window_.clear();
  }
  emit closed();
}

}  // namespace vidorel::app
