/*
 * Small helpers for building cards: labels in a fixed face, exact gaps and accessible names taken
 * from button texts.
 */
#include "app/cards/card_parts.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QLabel>
#include <algorithm>

#include "app/style/app_style.h"
#include "app/style/style_roles.h"

namespace vidorel::app {

QLabel* card_label(const QString& text, const char* role, int points, bool bold, QWidget* parent) {
  auto* label = make_role_label(text, role, parent);
  label->setFont(app_font(points, bold));
  return label;
}

// With a spacing of 2, a gap of 12 adds a spacer of 10; a gap below the spacing adds 0, so the
// spacing remains the smallest gap.
void add_gap(QBoxLayout* layout, int pixels) {
  // A box layout puts its spacing once beside a spacer item, not twice.
  layout->addSpacing(std::max(0, pixels - layout->spacing()));
}

void name_controls_by_text(QWidget* root) {
  for (auto* button : root->findChildren<QAbstractButton*>()) {
    if (button->accessibleName().isEmpty() && !button->text().isEmpty())
      button->setAccessibleName(button->text());
  }
}

}  // namespace vidorel::app
