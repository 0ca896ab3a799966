#include "style/style_roles.h"

#include <QStyle>
#include <QWidget>

namespace vidorel::app {

void set_role(QWidget* widget, const char* role) {
  widget->setProperty("role", QString::fromUtf8(role));
  // A property change is not a style change to Qt: polish again so the
  // matching rules apply now.
  widget->style()->unpolish(widget);
  widget->style()->polish(widget);
  widget->update();
}

}  // namespace vidorel::app
