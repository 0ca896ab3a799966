#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <QVBoxLayout>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace vidorel::app {

// The light look's window; window_background() follows the theme in force.
inline constexpr const char* WINDOW_BACKGROUND = "#f3f6fa";
inline constexpr const char* MUTED_COLOUR = "#7f8c8d";
inline constexpr const char* CHOSEN_COLOUR = "#27ae60";

// Registers the bundled face when "BYekan+" is not installed. Call once after
// the application object exists; later calls do nothing.
void load_app_fonts();
// "BYekan+" when installed, else the bundled face's family.
QString app_font_family();
// The program's face first, then the colour emoji face where one is installed.
QStringList app_font_families();
QFont app_font(int points, bool bold = false);
// The log's face: "Consolas" (or a fixed-width face without Arabic letters)
// for Latin text and digits, then the program's face for Persian; 9 points.
QStringList log_font_families();
QFont log_font();

// A colour of a role gives the label that role; any other colour stays on the label.
void set_label_colour(QLabel* label, const char* colour);

// A check box whose text wraps: the box and a label beside it in one row.
struct WrappingCheck {
  QWidget* row;
  QCheckBox* box;
  QLabel* label;
};
WrappingCheck make_wrapping_check(const QString& text, QWidget* parent);

// style: "primary", "secondary", "info", "danger", "success" or "warning";
// any other name is "primary". The sheet draws it by its "buttonStyle".
QPushButton* make_button(const QString& text, const char* style, QWidget* parent);
// An input wide enough for about `characters` characters.
QLineEdit* make_entry(int characters, QWidget* parent);
// A card frame with its name (the themes find it by that name) and padding.
QFrame* make_card(const char* name, int padding, QWidget* parent);
// Marks a frame as a named card and gives it a column layout with the padding.
QVBoxLayout* set_up_card(QFrame* card, const char* name, int padding = 8, int spacing = 4);

// The style sheet of the look in force.
QString app_style_sheet();

}  // namespace vidorel::app
