#pragma once

class QBoxLayout;
class QLabel;
class QString;
class QWidget;

namespace vidorel::app {

// A label coloured by its role (style/style_roles.h) in the program's face at
// the given size, so the layout is the same whatever the sheet in force.
QLabel* card_label(const QString& text, const char* role, int points, bool bold, QWidget* parent);

// A gap of exactly `pixels` between the item before and the item after,
// the layout's own spacing on both sides included.
void add_gap(QBoxLayout* layout, int pixels);

// Buttons, check boxes and radio buttons below root that have no accessible
// name yet are named by their text.
void name_controls_by_text(QWidget* root);

}  // namespace vidorel::app
