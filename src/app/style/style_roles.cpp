#include "app/style/style_roles.h"

#include <QLabel>
#include <QStyle>
#include <QWidget>

namespace vidorel::app {

void set_role(QWidget* widget, const char* role) {
  widget->setProperty("role", QString::fromUtf8(role));
  // The first role is the widget's resting one: a state role such as
  // "chosen" can keep its size, and a return to the resting colour finds it.
  if (!widget->property("baseRole").isValid()) widget->setProperty("baseRole", QString::fromUtf8(role));
  // A property change is not a style change to Qt: polish again so the
  // matching rules apply now.
  widget->style()->unpolish(widget);
  widget->style()->polish(widget);
  widget->update();
}

QLabel* make_role_label(const QString& text, const char* role, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  set_role(label, role);
  return label;
}

}  // namespace vidorel::app
