/*
 * Paints a rounded progress bar and reports the same progress to screen readers. New values arrive
 * through set(), which stores the value, schedules a repaint and, while accessibility is active,
 * announces the percentage; configure() ends in it too. The painting and the accessible object
 * both ask percent() and drawn(), so neither keeps a value of its own.
 */
#include "app/cards/progress_bar.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "app/style/theme.h"
#include "app/style/theme_looks.h"

namespace vidorel::app {
namespace {

// What a screen reader hears of the bar: a progress bar and its share done.
class ProgressBarAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit ProgressBarAccessible(ProgressBar* bar) : QAccessibleWidget(bar, QAccessible::ProgressBar) {}
  ProgressBar* bar() const { return static_cast<ProgressBar*>(widget()); }
  void* interface_cast(QAccessible::InterfaceType type) override {
    // The cast matters: with two base classes, the value interface lies at another address than
    // the object's start, and a void pointer cannot correct that later.
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Value) return percent_text();
    if (kind == QAccessible::Name && widget()->accessibleName().isEmpty()) return QStringLiteral("پیشرفت");
    return QAccessibleWidget::text(kind);
  }
  QVariant currentValue() const override { return bar()->drawn() ? bar()->percent() : 0.0; }
  // Empty, so assistive tools can read the bar but not move it.
  void setCurrentValue(const QVariant&) override {}
  QVariant maximumValue() const override { return 100.0; }
  QVariant minimumValue() const override { return 0.0; }
  QVariant minimumStepSize() const override { return 1.0; }

 private:
  // Adding 0.5 before the cut rounds to the nearest whole: 41.6 reads as 42%.
  QString percent_text() const {
    // ASCII digits whatever the user's locale.
    return QString::number(static_cast<int>(currentValue().toDouble() + 0.5)) + u'%';
  }
};

QAccessibleInterface* progress_bar_accessible(const QString& class_name, QObject* object) {
  if (class_name == QLatin1String("vidorel::app::ProgressBar"))
    if (auto* bar = qobject_cast<ProgressBar*>(object)) return new ProgressBarAccessible(bar);
  return nullptr;
}

}  // namespace

ProgressBar::ProgressBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("progress_bar"));
  setFixedHeight(24);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAccessibleName(QStringLiteral("پیشرفت"));
  // A static local is initialised once, so further bars do not install the factory again.
  static const bool registered = [] {
    QAccessible::installFactory(progress_bar_accessible);
    return true;
  }();
  (void)registered;
}

// Value 20 of maximum 50 gives 40; the check also avoids dividing by zero.
double ProgressBar::percent() const { return maximum_ > 0 ? value_ / maximum_ * 100.0 : value_; }

void ProgressBar::set(double value) {
  value_ = value;
  drawn_ = true;
  update();
  if (QAccessible::isActive()) {
    QAccessibleValueChangeEvent event(this, percent());
    QAccessible::updateAccessibility(&event);
  }
}

// The maximum goes first because set() may announce percent() at once.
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
  painter.fillPath(trough, QColor(QString::fromLatin1(look_of(current_theme()).trough)));
  if (!drawn_ || percent() <= 0) return;
  // Two pixels stay free at each end: a width of 204 at 50 percent gives 100. The cap at 100 keeps
  // a larger value inside the trough.
  const int length = static_cast<int>((width() - 4) * std::min(percent(), 100.0) / 100.0);
  if (length <= 0) return;
  QPainterPath bar;
  bar.addRoundedRect(QRectF(2, top + 2, length, 16), 8, 8);
  painter.fillPath(bar, percent() >= 99.9 ? QColor(0x27, 0xae, 0x60) : QColor(0x34, 0x98, 0xdb));
}

}  // namespace vidorel::app
