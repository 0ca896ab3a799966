#pragma once

class QBoxLayout;
class QLabel;
class QString;
class QWidget;

namespace vidorel::app {

// Inside a band's card: the padding, the gap between its lines (the
// description of a card names larger gaps where it wants them) and the gap
// between the parts of a line that had to become a column.
inline constexpr int CARD_PADDING = 8;
inline constexpr int CARD_LINE_GAP = 2;
inline constexpr int COLUMN_GAP = 4;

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
