#pragma once

#include <QWidget>

namespace vidorel::app {

// The main window's bar: a light grey trough with a rounded blue bar that
// turns green at completion. Values are in the bar's own units; the shown
// share is value / maximum (or the value itself as a percentage while no
// maximum is set).
class ProgressBar : public QWidget {
  Q_OBJECT

 public:
  explicit ProgressBar(QWidget* parent = nullptr);

  void set(double value);
  // Stores the maximum before showing the value.
  void configure(double maximum, double value);
  double get() const { return value_; }
  double maximum() const { return maximum_; }
  double percent() const;
  bool complete() const { return drawn_ && percent() >= 99.9; }
  bool drawn() const { return drawn_; }

  // Animations bump this so that an older animation stops stepping.
  int next_animation() { return ++animation_; }
  int animation() const { return animation_; }

  QSize sizeHint() const override { return {200, 24}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double value_ = 0;
  double maximum_ = 0;
  bool drawn_ = false;  // nothing shows until the first value
  int animation_ = 0;
};

}  // namespace vidorel::app
