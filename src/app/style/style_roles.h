#pragma once

class QLabel;
class QString;
class QWidget;

namespace vidorel::app {

// A widget's look comes from the theme's style sheet through its role, the
// dynamic property "role"; no widget carries a colour of its own, so a theme
// switch restyles every open window at once. Roles of texts:
//   "title"          the window's big heading (16 bold)
//   "heading"        a card's heading (12 bold)
//   "small_heading"  the log card's heading (10 bold)
//   "caption"        a caption (10)
//   "label"          an ordinary label (10)
//   "muted"          greyed-out text (10)
//   "version"        the version line under the title (9, muted)
//   "hint"           the custom poster's hint (9, pale)
//   "chosen"         a picked file or the tick beside it (green)
//   "status_icon"    the icon before the poster name (12, muted)
//   "check_text"     the text of a wrapping check box
// and of other widgets: "rule" (a 1-pixel line), "card" (a framed group),
// "inner" (a frame inside a card). Buttons have their style in the property
// "buttonStyle" ("primary", "secondary", "info", "danger", "success", "warning").
// The first role a widget gets is kept in "baseRole" too.
void set_role(QWidget* widget, const char* role);

// A label whose font and colour come from its role.
QLabel* make_role_label(const QString& text, const char* role, QWidget* parent);

}  // namespace vidorel::app
