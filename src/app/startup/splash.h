#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "app/startup/splash_colours.h"

class QTimer;

namespace vidorel::app {

inline constexpr int SPLASH_WIDTH = 520;
inline constexpr int SPLASH_HEIGHT = 420;
inline constexpr int SPLASH_RADIUS = 36;
inline constexpr int SPLASH_BAR_MAX = 346;
inline constexpr int SPLASH_FADE_STEPS = 21;
inline constexpr int SPLASH_FADE_STEP_MS = 10;

// Whether the platform can make windows translucent (not the offscreen one).
bool window_opacity_supported();

// The bar's width for a percentage: 346 x min(percent, 100) / 100, whole pixels.
int splash_bar_width(int percent);

// The card: a frameless window cut to a rounded shape by a region mask (as a
// window region, so it needs no compositor), everything painted on it.
class SplashWindow : public QWidget {
  Q_OBJECT

 public:
  SplashWindow(const SplashColours& colours, const QString& site);

  int bar_width() const { return bar_width_; }
  QString status_text() const { return status_; }
  const SplashColours& colours() const { return colours_; }
  void set_bar_width(int width);
  void set_status(const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void draw_text(QPainter& painter, int y, const QString& text, int points, bool bold, const QColor& colour);

  SplashColours colours_;
  QString site_;
  QString status_;
  int bar_width_ = 0;
};

// What start-up holds of the splash. Once the card has gone (closed, or
// destroyed by anyone), every call does nothing.
class Splash : public QObject {
  Q_OBJECT

 public:
  Splash(const SplashColours& colours, const QString& site, QObject* parent = nullptr);
  ~Splash() override;

  // Shows the card centred on the screen and paints it at once.
  void show();
  // Moves the bar (never backwards) and, when the text is not empty, replaces
  // the status line; then lets pending events run.
  void update_progress(int percent, const QString& status = {});
  // Fades the card out in 21 timed steps, then destroys it and emits closed().
  void close();

  bool exists() const { return !window_.isNull(); }
  bool closing() const { return closing_; }
  SplashWindow* window() const { return window_.data(); }

 signals:
  void progress_shown(int percent, const QString& status);
  void closed();

 private:
  void fade_step();
  void finish();

  QPointer<SplashWindow> window_;
  QTimer* fade_timer_ = nullptr;
  int fade_step_ = 0;
  bool closing_ = false;
  bool finished_ = false;
};

}  // namespace vidorel::app
