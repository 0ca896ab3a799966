/*
 * Turns the colours of a look into one Qt style sheet and a matching palette, and puts both on the
 * running application. The rule builders below each return a piece of sheet text, which
 * style_sheet() joins in a fixed order; where two selectors weigh the same, Qt lets the later one
 * win, so the order inside and between builders matters. apply_theme() records the chosen theme,
 * marks plain buttons by their text, then sets palette and sheet. An application-wide event filter
 * gives the same marks to buttons polished later. The recorded theme is the state that
 * current_theme() and window_background() read.
 */
#include "app/style/theme.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QMenuBar>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <initializer_list>

#include "app/style/app_style.h"
#include "app/style/theme_looks.h"

namespace vidorel::app {
namespace {

// Handed out by reference so that apply_theme() can write it and the readers see the change. Until
// the first apply_theme() the answer is the light theme.
Theme& theme_in_force() {
  static Theme theme = Theme::light;
  return theme;
}

// Serves for any plain Latin-1 text that goes into a sheet: besides colours, the button style
// names and the inbox message types pass through here to become QString arguments.
QString hex(const char* colour) { return QString::fromLatin1(colour); }

// The line break only keeps the finished sheet readable. For example, "QMenu::item" with "padding:
// 4px;" becomes "QMenu::item { padding: 4px; }" and a line end. The body must bring its own
// semicolons between declarations.
QString rule(const QString& selector, const QString& body) {
  return selector + QStringLiteral(" { ") + body + QStringLiteral(" }\n");
}

// A family name with a space or a sign such as the plus in "BYekan+" is no plain identifier in a
// style sheet, so it has to stand in quotes.
QString quoted(const QString& family) { return u'"' + family + u'"'; }

// Keeps the order of the list, which is the order of preference for glyphs: BYekan+ and Noto Color
// Emoji give "BYekan+", "Noto Color Emoji", so the emoji face fills in only what the text face
// lacks.
QString quoted_list(const QStringList& families) {
  QStringList quoted_families;
  for (const auto& family : families) quoted_families << quoted(family);
  return quoted_families.join(QStringLiteral(", "));
}

// Asking for the font families may register the bundled fonts, so the application object must
// exist before a sheet is built. A type selector also matches subclasses: the QWidget rule sets
// the face for all widgets, and more specific rules, such as the log's, replace it. The card fill
// is matched by either property, "card" set to true or "role" set to "card".
QString window_rules(const ThemeLook& look) {
  return rule(QStringLiteral("QWidget"),
              QStringLiteral("font-family: %1;").arg(quoted_list(app_font_families()))) +
         rule(QStringLiteral("QMainWindow, QDialog, QMessageBox, QWidget#main_frame, QWidget#side_panel"),
              QStringLiteral("background: %1;").arg(hex(look.window))) +
         rule(QStringLiteral("QFrame[card=\"true\"], QFrame[role=\"card\"]"),
              QStringLiteral("background: %1; border: 1px solid %2; border-radius: %3px;")
                  .arg(hex(look.card), hex(look.card_border), QString::number(look.card_radius))) +
         rule(QStringLiteral("QWidget[role=\"inner\"]"),
              QStringLiteral("background: transparent; border: none;")) +
         rule(QStringLiteral("QFrame[role=\"rule\"]"),
              QStringLiteral("background: %1; border: none; min-height: 1px; max-height: 1px;")
                  .arg(hex(look.rule))) +
         rule(QStringLiteral("QToolTip"),
              QStringLiteral("background: %1; color: %2; border: 1px solid %3;")
                  .arg(hex(look.menu), hex(look.menu_text), hex(look.menu_border)));
}

// Each text role: its colour, size in points and weight.
QString text_rules(const ThemeLook& look) {
  // One row per selector, so a new text role needs only a new row here and a set_role() call with
  // the same name.
  struct Role {
    const char* selector;
    const char* colour;
    int points;
    bool bold;
  };
  // The bare QLabel row is the fallback for labels without a role; a property selector outweighs
  // it wherever it stands. The row with both "chosen" and a "baseRole" of "status_icon" has two
  // property tests against one, so it beats the plain "chosen" row and gives 12 points instead of
  // 10. It relies on set_role() leaving "baseRole" alone after the first role.
  const Role roles[] = {
      {"QLabel", look.text, 10, false},
      {"QLabel[role=\"title\"]", look.title, 16, true},
      {"QLabel[role=\"heading\"]", look.title, 12, true},
      {"QLabel[role=\"small_heading\"]", look.title, 10, true},
      {"QLabel[role=\"caption\"]", look.caption, 10, false},
      {"QLabel[role=\"label\"]", look.text, 10, false},
      {"QLabel[role=\"muted\"]", look.muted, 10, false},
      {"QLabel[role=\"version\"]", look.muted, 9, false},
      {"QLabel[role=\"hint\"]", look.hint, 9, false},
      {"QLabel[role=\"chosen\"]", look.chosen, 10, false},
      {"QLabel[role=\"link\"]", look.link, 10, false},
      {"QLabel[role=\"status_icon\"]", look.muted, 12, false},
      // The tick that replaces the status icon keeps the icon's size.
      {"QLabel[role=\"chosen\"][baseRole=\"status_icon\"]", look.chosen, 12, false},
      {"QLabel[role=\"check_text\"], QLabel#check_text", look.text, 10, false},
  };
  QString sheet;
  for (const auto& role : roles)
    sheet += rule(QString::fromLatin1(role.selector),
                  QStringLiteral("background: transparent; color: %1; font-size: %2pt; font-weight: %3;")
                      .arg(hex(role.colour), QString::number(role.points),
                           role.bold ? QStringLiteral("bold") : QStringLiteral("normal")));
  // Has to follow the loop: a state weighs as much as one property test, so against a row such as
  // QLabel[role="muted"] only the later position makes the disabled colour win.
  sheet += rule(QStringLiteral("QLabel:disabled"), QStringLiteral("color: %1;").arg(hex(look.disabled_text)));
  return sheet;
}

// The numbers in the templates name arguments, not positions, so the border at the front takes %5,
// the last argument. The disabled rule changes only the border's style, and width and colour come
// from the rule before it. The log's rule selects by object name, which outweighs a state, so a
// disabled log keeps its panel colours and gets just the dashed border.
QString input_rules(const ThemeLook& look) {
  // In the progress bar rules the radii belong together: the track's 9px less the chunk's 2px
  // margin gives the chunk's 7px, so both curves run parallel. Change one and the others should
  // follow.
  return rule(QStringLiteral("QLineEdit, QPlainTextEdit, QTextEdit"),
              QStringLiteral("border: 3px solid %5; border-radius: 6px; padding: 1px; font-size: 10pt;"
                             " background: %1; color: %2; selection-background-color: %3;"
                             " selection-color: %4;")
                  .arg(hex(look.input), hex(look.input_text), hex(look.accent), hex(look.on_accent),
                       hex(look.input_border))) +
         // A disabled input reads as one: a fill and a dashed border of its own.
         rule(QStringLiteral("QLineEdit:disabled, QPlainTextEdit:disabled, QTextEdit:disabled"),
              QStringLiteral("background: %1; color: %2; border-style: dashed;")
                  .arg(hex(look.input_disabled), hex(look.input_disabled_text))) +
         // The log: the Latin face of the log with the program's face for Persian.
         rule(QStringLiteral("QPlainTextEdit#text_log"),
              QStringLiteral("font-family: %1; font-size: 9pt; background: %2; color: %3;"
                             " selection-background-color: %4; selection-color: %5;")
                  .arg(quoted_list(log_font_families()), hex(look.panel), hex(look.panel_text),
                       hex(look.accent), hex(look.on_accent))) +
         rule(
             QStringLiteral("QListView, QTreeView, QTableView"),
             QStringLiteral("background: %1; color: %2; border: 1px solid %3; selection-background-color: %4;"
                            " selection-color: %5;")
                 .arg(hex(look.input), hex(look.input_text), hex(look.menu_border), hex(look.accent),
                      hex(look.on_accent))) +
         // Every bar fills from the left on the look's track, as the main window's does.
         rule(QStringLiteral("QProgressBar"),
              QStringLiteral("background: %1; border: none; border-radius: 9px; color: %2;")
                  .arg(hex(look.trough), hex(look.text))) +
         rule(QStringLiteral("QProgressBar::chunk"),
              QStringLiteral("background: #3498db; border-radius: 7px; margin: 2px;"));
}

// Rules of equal weight are ordered so the later state wins: disabled after hover, and the radio
// button's own checked rule after the one it shares with the check box. The rule for checked and
// disabled together names two states and so outweighs both single ones, which turns a disabled
// mark to the disabled fill, the radio button's gradient included.
QString check_rules(const ThemeLook& look) {
  // The indicator measures 8px of content plus 2px padding and 2px border on both sides, 8 + 4 + 4
  // = 16px across. The radio button's 8px radius is half of that, which makes it a circle; the
  // check box's 4px only rounds the corners. Clipping the fill to the content leaves the padding
  // as a gap between mark and ring. The gradient is solid to 55% of its radius and gone at 70%,
  // which softens the dot's edge.
  return rule(QStringLiteral("QCheckBox, QRadioButton"),
              QStringLiteral("background: transparent; color: %1; spacing: 6px;").arg(hex(look.text))) +
         rule(QStringLiteral("QCheckBox"), QStringLiteral("font-size: 11pt;")) +
         rule(QStringLiteral("QRadioButton"), QStringLiteral("font-size: 10pt;")) +
         rule(QStringLiteral("QCheckBox:hover, QRadioButton:hover"),
              QStringLiteral("color: %1;").arg(hex(look.accent))) +
         rule(QStringLiteral("QCheckBox:disabled, QRadioButton:disabled"),
              QStringLiteral("color: %1;").arg(hex(look.disabled_text))) +
         // The ring stays and the box fills: a mark that reads the same in every look.
         rule(QStringLiteral("QCheckBox::indicator, QRadioButton::indicator"),
              QStringLiteral("width: 8px; height: 8px; padding: 2px; border: 2px solid %1; background: %2;")
                  .arg(hex(look.indicator_border), hex(look.indicator))) +
         rule(QStringLiteral("QCheckBox::indicator"), QStringLiteral("border-radius: 4px;")) +
         rule(QStringLiteral("QRadioButton::indicator"), QStringLiteral("border-radius: 8px;")) +
         rule(QStringLiteral("QCheckBox::indicator:checked, QRadioButton::indicator:checked"),
              QStringLiteral("background: %1; border-color: %1; background-clip: content;")
                  .arg(hex(look.mark))) +
         // A radio button's mark is a round dot.
         rule(QStringLiteral("QRadioButton::indicator:checked"),
              QStringLiteral("background: qradialgradient(cx: 0.5, cy: 0.5, radius: 0.5, fx: 0.5, fy: 0.5,"
                             " stop: 0 %1, stop: 0.55 %1, stop: 0.7 transparent);")
                  .arg(hex(look.mark))) +
         rule(QStringLiteral("QCheckBox::indicator:disabled, QRadioButton::indicator:disabled"),
              QStringLiteral("border-color: %1;").arg(hex(look.disabled_fill))) +
         rule(QStringLiteral(
                  "QCheckBox::indicator:checked:disabled, QRadioButton::indicator:checked:disabled"),
              QStringLiteral("background: %1;").arg(hex(look.disabled_fill)));
}

// The handle's 2px margins leave 12 - 4 = 8px of the bar's thickness, and a 4px radius is half of
// that, so its ends are round. The 24px minimum keeps the handle large enough to grab when the
// content is very long. Arrow buttons are sized to nothing, and the page areas are left without a
// fill so the track shows through.
QString scroll_rules(const ThemeLook& look) {
  return rule(QStringLiteral("QScrollBar:vertical"),
              QStringLiteral("background: %1; width: 12px; margin: 0; border: none;")
                  .arg(hex(look.scroll_track))) +
         rule(QStringLiteral("QScrollBar:horizontal"),
              QStringLiteral("background: %1; height: 12px; margin: 0; border: none;")
                  .arg(hex(look.scroll_track))) +
         rule(QStringLiteral("QScrollBar::handle"),
              QStringLiteral("background: %1; border-radius: 4px; margin: 2px;")
                  .arg(hex(look.scroll_handle))) +
         rule(QStringLiteral("QScrollBar::handle:vertical"), QStringLiteral("min-height: 24px;")) +
         rule(QStringLiteral("QScrollBar::handle:horizontal"), QStringLiteral("min-width: 24px;")) +
         rule(QStringLiteral("QScrollBar::handle:hover"),
              QStringLiteral("background: %1;").arg(hex(look.scroll_handle_hover))) +
         rule(QStringLiteral("QScrollBar::add-line, QScrollBar::sub-line"),
              QStringLiteral("width: 0; height: 0; border: none; background: none;")) +
         rule(QStringLiteral("QScrollBar::add-page, QScrollBar::sub-page"),
              QStringLiteral("background: none;"));
}

// The disabled item rule stands after the selected one and weighs the same, so an item in both
// states has the accent behind it but keeps the disabled text colour.
QString menu_rules(const ThemeLook& look) {
  return rule(QStringLiteral("QMenuBar"),
              QStringLiteral("background: %1; color: %2; border-bottom: 1px solid %3;")
                  .arg(hex(look.menu), hex(look.menu_text), hex(look.menu_border))) +
         rule(QStringLiteral("QMenuBar::item"),
              QStringLiteral("background: transparent; padding: 4px 10px;")) +
         rule(QStringLiteral("QMenuBar::item:selected, QMenuBar::item:pressed"),
              QStringLiteral("background: %1; color: %2;").arg(hex(look.accent), hex(look.on_accent))) +
         rule(QStringLiteral("QMenu"), QStringLiteral("background: %1; color: %2; border: 1px solid %3;")
                                           .arg(hex(look.menu), hex(look.menu_text), hex(look.menu_border))) +
         rule(QStringLiteral("QMenu::item"), QStringLiteral("padding: 5px 24px; background: transparent;")) +
         rule(QStringLiteral("QMenu::item:selected"),
              QStringLiteral("background: %1; color: %2;").arg(hex(look.accent), hex(look.on_accent))) +
         rule(QStringLiteral("QMenu::item:disabled"),
              QStringLiteral("color: %1;").arg(hex(look.disabled_text))) +
         rule(QStringLiteral("QMenu::separator"),
              QStringLiteral("height: 1px; background: %1; margin: 4px 8px;").arg(hex(look.menu_border)));
}

// Rest, hover and pressed rules of one button look under a selector.
QString button_look(const QString& selector, const ButtonColours& colours) {
  // The selector is extended by plain appending, so it must be a single selector: with a comma
  // list the states would attach to its last part only. Pressed comes after hover because a button
  // under the pointer is usually in both states and the later rule wins. Pressed has a fill of its
  // own but shares text and border with hover.
  return rule(selector, QStringLiteral("background: %1; color: %2; border: 1px solid %3;")
                            .arg(hex(colours.fill), hex(colours.text), hex(colours.border))) +
         rule(selector + QStringLiteral(":enabled:hover"),
              QStringLiteral("background: %1; color: %2; border-color: %3;")
                  .arg(hex(colours.hover), hex(colours.hover_text), hex(colours.hover_border))) +
         rule(selector + QStringLiteral(":enabled:pressed"),
              QStringLiteral("background: %1; color: %2; border-color: %3;")
                  .arg(hex(colours.pressed), hex(colours.hover_text), hex(colours.hover_border)));
}

// Builds from general to particular: shape and font for all push buttons, then the plain look, the
// looks found by text, the named styles and last the disabled look. The size for save_movies_btn
// only ever raises it: a look with 10-point buttons gets 11 there, while one with 12 keeps 12.
QString button_rules(const ThemeLook& look) {
  QString sheet =
      rule(QStringLiteral("QPushButton"),
           QStringLiteral("font-weight: bold; font-size: %1pt; padding: 5px 10px; border-radius: %2px;"
                          " outline: none;")
               .arg(QString::number(look.button_points), QString::number(look.button_radius)));
  // Also serves buttons marked "ordinary", as no rule below names that value.
  sheet += button_look(QStringLiteral("QPushButton"), look.plain);
  // The values "danger" and "success" must match what plain_look_name() returns, or the marked
  // buttons fall back to the plain colours.
  sheet += button_look(QStringLiteral("QPushButton[plainLook=\"danger\"]"), look.plain_danger);
  sheet += button_look(QStringLiteral("QPushButton[plainLook=\"success\"]"), look.plain_success);
  // The two arrays run in parallel: styles[i] holds the colours for the name BUTTON_STYLES[i], so
  // a new or moved name needs the same change in each look.
  for (std::size_t i = 0; i < BUTTON_STYLES.size(); ++i)
    sheet += button_look(QStringLiteral("QPushButton[buttonStyle=\"%1\"]").arg(hex(BUTTON_STYLES[i])),
                         look.styles[i]);
  // The build button stands out below the cards.
  if (look.button_points < 11)
    sheet += rule(QStringLiteral("QPushButton#save_movies_btn"), QStringLiteral("font-size: 11pt;"));
  // Last and most specific, so no style's own colours outrank the disabled look.
  sheet += rule(QStringLiteral("QPushButton:disabled, QPushButton[buttonStyle]:disabled,"
                               " QPushButton[plainLook]:disabled"),
                QStringLiteral("background: %1; color: %2; border: 1px solid %1;")
                    .arg(hex(look.disabled_fill), hex(look.disabled_text)));
  return sheet;
}

// The history window: its title band, and its list on the look's panel.
QString history_window_rules(const ThemeLook& look) {
  // These selectors go by object name, so they outweigh the general window, label and list rules
  // whatever the order. The windows must set exactly these names to be dressed; the selection
  // colours are fixed and do not follow the look.
  return rule(QStringLiteral("QDialog#history_window, QWidget#history_body"),
              QStringLiteral("background: %1;").arg(hex(look.window))) +
         rule(QStringLiteral("QFrame#history_header"),
              QStringLiteral("background: %1; border: none;").arg(hex(look.header))) +
         rule(QStringLiteral("QLabel#history_header_label"),
              QStringLiteral("background: transparent; color: %1; font-size: 16pt; font-weight: bold;")
                  .arg(hex(look.header_text))) +
         rule(QStringLiteral("QFrame#history_list_frame"),
              QStringLiteral("background: %1; border: 1px solid %2;")
                  .arg(hex(look.card), hex(look.panel_border))) +
         rule(QStringLiteral("QListWidget#history_list"),
              QStringLiteral("background: %1; color: %2; border: none; font-size: 11pt;"
                             " selection-background-color: #3498db; selection-color: #ffffff;")
                  .arg(hex(look.panel), hex(look.panel_text))) +
         rule(QStringLiteral("QListWidget#history_list::item:selected"),
              QStringLiteral("background: #217cb9; color: #ffffff;"));
}

// The share window's post on the look's panel.
QString share_window_rules(const ThemeLook& look) {
  // The object name outweighs the general input rule, replacing its 10 points and 3px border,
  // while the padding set there still applies.
  return rule(QStringLiteral("QPlainTextEdit#share_text"),
              QStringLiteral("font-size: 12pt; background: %1; color: %2; border: none;"
                             " selection-background-color: #217cb9; selection-color: #ffffff;")
                  .arg(hex(look.panel), hex(look.panel_text)));
}

// The result becomes the value of "plainLook", which the selectors in button_rules() compare as
// text.
const char* plain_look_name(PlainButtonLook look) {
  // There is no default case, so a compiler that checks enum switches can point out a look added
  // later. The return after the switch covers "ordinary" and any value outside the enum.
  switch (look) {
    case PlainButtonLook::danger:
      return "danger";
    case PlainButtonLook::success:
      return "success";
    case PlainButtonLook::ordinary:
      break;
  }
  return "ordinary";
}

// Returns whether the button's look changed.
bool mark_plain_button(QPushButton* button) {
  // A button with a "buttonStyle", as make_button() sets, has its look already and is not judged
  // by its text.
  if (button->property("buttonStyle").isValid()) return false;
  const QString look = QString::fromLatin1(plain_look_name(plain_button_look(button->text())));
  // A button not marked before has no such property and reads as empty text, which differs from
  // all three names, so its first marking counts as a change. A repeat with the same text returns
  // false and spares the caller a new polish.
  if (button->property("plainLook").toString() == look) return false;
  button->setProperty("plainLook", look);
  return true;
}

// Gives every plain button its look as it is polished, so dialogs opened
// later are dressed like the open ones.
class PlainButtonWatch : public QObject {
 public:
  using QObject::QObject;
  // Installed on the application, this sees the event before the button does. The mark is
  // therefore in place when the button's own handler polishes it, and no second polish is needed,
  // which is why the result is ignored.
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::Polish)
      if (auto* button = qobject_cast<QPushButton*>(object)) mark_plain_button(button);
    // The event has to go on to the widget: swallowing it would keep the button from being
    // polished at all.
    return false;
  }
};

// apply_theme() calls this at each theme switch, but one filter is enough; the static pointer
// makes later calls return at once. The application is the parent and owns the filter.
void watch_plain_buttons(QApplication* application) {
  static PlainButtonWatch* watch = nullptr;
  if (watch != nullptr) return;
  watch = new PlainButtonWatch(application);
  application->installEventFilter(watch);
}

// Catches up with buttons that were polished before the filter was installed, or whose text has
// changed since they were marked.
void mark_open_plain_buttons() {
  for (auto* widget : QApplication::allWidgets()) {
    auto* button = qobject_cast<QPushButton*>(widget);
    if (button == nullptr || !mark_plain_button(button)) continue;
    // Setting a property does not make Qt match the rules again, so a button whose mark changed is
    // taken out of the style and put back.
    button->style()->unpolish(button);
    button->style()->polish(button);
  }
}

// The advertisement panel: its frame and label by name, on the look's panel,
// and the plain label that stands in for an empty fragment.
QString advertisement_rules(const ThemeLook& look) {
  // The third rule adds a property test to the same object name, so it outweighs the second in
  // text colour and font but keeps its background and missing border.
  return rule(QStringLiteral("QFrame#ad_frame"), QStringLiteral("background: %1; border: 1px solid %2;")
                                                     .arg(hex(look.panel), hex(look.panel_border))) +
         rule(QStringLiteral("QLabel#ad_label"), QStringLiteral("background: %1; color: %2; border: none;")
                                                     .arg(hex(look.panel), hex(look.panel_text))) +
         rule(QStringLiteral("QLabel#ad_label[plain=\"true\"]"),
              QStringLiteral("font-family: \"Segoe UI\"; font-size: 9pt; font-weight: bold; color: %1;")
                  .arg(hex(look.link)));
}

// The label above a community link's input.
QString link_dialog_rules(const ThemeLook& look) {
  // Takes the title colour rather than the label colour; the object name lets it outweigh the
  // label roles.
  return rule(QStringLiteral("QLabel#link_label"),
              QStringLiteral("font-size: 11pt; font-weight: bold; color: %1;").arg(hex(look.title)));
}

// The inbox window keeps its dark look in every theme.
QString inbox_rules() {
  // The "type" must equal the text in the card title's "messageType" property.
  struct TitleColour {
    const char* type;
    const char* colour;
  };
  const TitleColour titles[] = {
      {"error", "#e74c3c"}, {"warning", "#f39c12"}, {"success", "#27ae60"}, {"info", "#3498db"}};
  // The delete button's resting, hovered, pressed and disabled states share one body, so it stays
  // the same red instead of taking on the theme's button states. Radius and padding are also set
  // back here because the general button and input rules would otherwise supply theirs.
  QString sheet =
      rule(QStringLiteral(
               "QDialog#inbox_window, QFrame#inbox_list, QScrollArea#inbox_scroll, QWidget#inbox_cards"),
           QStringLiteral("background: #1a1d2e; border: none;")) +
      rule(QStringLiteral("QFrame#inbox_header"), QStringLiteral("background: #16213e; border: none;")) +
      rule(QStringLiteral("QLabel#inbox_heading"),
           QStringLiteral("background: transparent; color: #ffffff; font-size: 16pt; font-weight: bold;")) +
      rule(QStringLiteral("QLabel#inbox_empty"),
           QStringLiteral("background: transparent; color: #8d96a0; font-size: 13pt; font-weight: normal;"
                          " padding: 50px 0;")) +
      rule(QStringLiteral("QScrollBar#inbox_scroll_bar"), QStringLiteral("background: #1a1d2e;")) +
      rule(QStringLiteral("QScrollBar#inbox_scroll_bar::handle"), QStringLiteral("background: #3a3f55;")) +
      rule(QStringLiteral("QScrollBar#inbox_scroll_bar::handle:hover"),
           QStringLiteral("background: #4f5573;")) +
      rule(QStringLiteral("QFrame#inbox_card"),
           QStringLiteral("background: #252836; border: none; border-radius: 0;")) +
      rule(QStringLiteral("QPushButton#inbox_delete, QPushButton#inbox_delete:enabled:hover,"
                          " QPushButton#inbox_delete:enabled:pressed, QPushButton#inbox_delete:disabled"),
           QStringLiteral("background: #e74c3c; color: #ffffff; border: none; border-radius: 0;"
                          " padding: 2px 6px; font-size: 10pt; font-weight: normal;")) +
      rule(
          QStringLiteral("QTextBrowser#inbox_text"),
          QStringLiteral("background: #252836; color: #e4e6eb; border: none; border-radius: 0; padding: 0;"
                         " font-size: 11pt; selection-background-color: #3498db; selection-color: #ffffff;"));
  // One rule for each type, so "error" gives a title in #e74c3c. A title of any other type matches
  // none of these and is drawn by the ordinary label rules.
  for (const auto& title : titles)
    sheet += rule(QStringLiteral("QLabel#inbox_card_title[messageType=\"%1\"]").arg(hex(title.type)),
                  QStringLiteral("background: transparent; color: %1; font-size: 12pt; font-weight: bold;")
                      .arg(hex(title.colour)));
  return sheet;
}

}  // namespace

// Can be called again at any time to switch the look; open windows are restyled through the
// application's sheet, without touching them one by one.
void apply_theme(Theme theme) {
  // Recorded before the check for an application, so the choice is kept, and current_theme()
  // reports it, even when there is nothing to restyle yet.
  theme_in_force() = theme;
  // Null both without an application object and with one that is not a QApplication, as in a
  // console run; neither can take a widget style sheet.
  auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (application == nullptr) return;
  // The filter and the marks come before the sheet, so the "plainLook" selectors already find
  // their buttons when the new rules are applied.
  watch_plain_buttons(application);
  mark_open_plain_buttons();
  // The palette colours what is painted from palette roles rather than from a rule of the sheet;
  // both are made from the same look so that they agree.
  application->setPalette(theme_palette(theme));
  application->setStyleSheet(style_sheet(theme));
  // A menu bar whose cascade chose the look is restyled but not repainted
  // until the pointer next crosses it; draw the bars once the cascade has gone.
  QTimer::singleShot(0, application, [] {
    for (auto* widget : QApplication::allWidgets())
      if (qobject_cast<QMenuBar*>(widget)) widget->update();
  });
}

Theme current_theme() { return theme_in_force(); }

// Builds the text for any theme without switching to it. The general parts come first and those
// for single windows after them. The 42 in the password rule is the character code of "*".
QString style_sheet(Theme theme) {
  const auto& look = look_of(theme);
  return window_rules(look) + text_rules(look) + input_rules(look) + check_rules(look) + scroll_rules(look) +
         menu_rules(look) + button_rules(look) + history_window_rules(look) + share_window_rules(look) +
         advertisement_rules(look) + link_dialog_rules(look) +
         // The proxy password is masked with "*", as the window asks.
         rule(QStringLiteral("QLineEdit#proxy_password_entry"),
              QStringLiteral("lineedit-password-character: 42;")) +
         inbox_rules();
}

QPalette theme_palette(Theme theme) {
  const auto& look = look_of(theme);
  QPalette palette;
  // Without a colour group, setColor() writes the active, inactive and disabled groups together.
  const auto set = [&palette](QPalette::ColorRole role, const char* colour) {
    palette.setColor(role, QColor(hex(colour)));
  };
  set(QPalette::Window, look.window);
  set(QPalette::WindowText, look.text);
  set(QPalette::Base, look.input);
  set(QPalette::AlternateBase, look.card);
  set(QPalette::Text, look.input_text);
  set(QPalette::Button, look.plain.fill);
  set(QPalette::ButtonText, look.plain.text);
  set(QPalette::Highlight, look.accent);
  set(QPalette::HighlightedText, look.on_accent);
  set(QPalette::ToolTipBase, look.menu);
  set(QPalette::ToolTipText, look.menu_text);
  set(QPalette::PlaceholderText, look.muted);
  set(QPalette::Link, look.link);
  // Must come after the calls above, which also fill the disabled group and would overwrite these
  // colours.
  for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    palette.setColor(QPalette::Disabled, role, QColor(hex(look.disabled_text)));
  palette.setColor(QPalette::Disabled, QPalette::Button, QColor(hex(look.disabled_fill)));
  return palette;
}

// Looked up anew at each call, so a caller that keeps the colour has to ask again after a theme
// switch.
QColor window_background() { return QColor(hex(look_of(current_theme()).window)); }

PlainButtonLook plain_button_look(const QString& text) {
  const QString label = text.trimmed();
  // Matches a word anywhere in the text, inside a longer word too; an empty text holds none of
  // them and ends up ordinary.
  const auto holds_any = [&label](std::initializer_list<const char16_t*> words) {
    return std::any_of(words.begin(), words.end(),
                       [&label](const char16_t* word) { return label.contains(QString::fromUtf16(word)); });
  };
  // Danger is tested first, so a text with words of both groups, such as "حذف دانلود", gets the
  // danger look and not the success one.
  if (holds_any({u"پاک", u"حذف", u"خطر"})) return PlainButtonLook::danger;
  if (holds_any({u"دانلود", u"ساخت", u"ذخیره"})) return PlainButtonLook::success;
  return PlainButtonLook::ordinary;
}

void fill_with_window_background(QWidget* window) {
  // Works on a copy of the window's own palette so that its other roles stay as they are.
  QPalette palette = window->palette();
  palette.setColor(QPalette::Window, window_background());
  window->setPalette(palette);
  // Qt fills a child widget from its palette only when this is on. The colour was read once above,
  // so call this again after a theme switch to renew it.
  window->setAutoFillBackground(true);
}

}  // namespace vidorel::app
