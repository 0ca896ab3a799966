/*
 * Holds three constant tables of colours and sizes, one for each theme, and hands out the table
 * that matches a theme. The colours are string literals and the tables are compile-time constants,
 * so nothing is built or freed at run time and callers share the same data. Button rows are filled
 * by position: the seven strings follow the field order of ButtonColours, and the six rows follow
 * BUTTON_STYLES, so the fourth row is "danger" in each table. Swapping two rows or two strings
 * still compiles and merely shows the wrong colours. The light table gives plain, destructive and
 * success labels separate looks, while the other two repeat one.
 */
#include "app/style/theme_looks.h"

namespace vidorel::app {
namespace {

// The start-up look: a light, mint-and-violet palette on a pale blue-grey window.
constexpr ThemeLook LIGHT = {
    .window = "#f3f6fa",
    .card = "#ffffff",
    .card_border = "#e1e6ec",
    .card_radius = 10,
    .text = "#2c3e50",
    .title = "#2c3e50",
    .caption = "#34495e",
    .muted = "#677374",
    .hint = "#627475",
    .chosen = "#1b7a43",
    .rule = "#bdc3c7",
    .accent = "#6c47d9",
    .on_accent = "#ffffff",
    .input = "#f8f9fa",
    .input_text = "#2c3e50",
    .input_disabled = "#e2e6ea",
    .input_disabled_text = "#6f7f81",
    .indicator = "#e0e3eb",
    .indicator_border = "#b9c0cc",
    .mark = "#6c47d9",
    .scroll_track = "#eef1f5",
    .scroll_handle = "#c3cad4",
    .scroll_handle_hover = "#a7b0bc",
    .menu = "#ffffff",
    .menu_text = "#2c3e50",
    .menu_border = "#dee2e6",
    .disabled_fill = "#d5dbe1",
    .disabled_text = "#5f6b76",
    .panel = "#f8f9fa",
    .panel_text = "#2c3e50",
    .panel_border = "#dee2e6",
    .input_border = "#dee2e6",
    .link = "#1d6fa5",
    .trough = "#ecf0f1",
    .header = "#34495e",
    .header_text = "#ffffff",
    .button_points = 9,
    .button_radius = 8,
    .styles = {{
        {"#6c47d9", "#ffffff", "#6c47d9", "#5a3bc7", "#ffffff", "#5a3bc7", "#4c31a8"},
        {"#e8ecf1", "#2c3e50", "#c8d0da", "#d5dce4", "#2c3e50", "#b7c1cd", "#c3ccd6"},
        {"#3498db", "#ffffff", "#3498db", "#2980b9", "#ffffff", "#2980b9", "#21709f"},
        {"#e74c3c", "#ffffff", "#e74c3c", "#c0392b", "#ffffff", "#c0392b", "#a93226"},
        {"#219a52", "#ffffff", "#219a52", "#1c8646", "#ffffff", "#1c8646", "#17733c"},
        {"#c87f0a", "#ffffff", "#c87f0a", "#b36f08", "#ffffff", "#b36f08", "#9c6007"},
    }},
    .plain = {"#f3f6fa", "#2c3e50", "#dee2e6", "#6c47d9", "#ffffff", "#6c47d9", "#5a3bc7"},
    .plain_danger = {"#fbeeea", "#e74c3c", "#f3c9c2", "#e74c3c", "#ffffff", "#e74c3c", "#c0392b"},
    .plain_success = {"#eafaf1", "#1e864a", "#bfe9d0", "#219a52", "#ffffff", "#219a52", "#1c8646"},
};

// The web look: white window, near-white cards, blue accent, square-ish corners.
constexpr ButtonColours WEB_PLAIN = {"#f8f9fa", "#373a3c", "#ced4da", "#e9ecef",
                                     "#373a3c", "#adb5bd", "#dee2e6"};
// The fields are named in the order ThemeLook declares them, which C++ requires. A field left out
// would still compile, as a null pointer or a zero, so a new ThemeLook field needs a value in all
// three tables. The second row swaps its colours under the pointer: white with #373a3c text
// becomes #373a3c with white text. The three plain fields share WEB_PLAIN, so the words of a label
// make no difference to a plain button here.
constexpr ThemeLook WEB = {
    .window = "#ffffff",
    .card = "#f8f9fa",
    .card_border = "#e5e8eb",
    .card_radius = 4,
    .text = "#373a3c",
    .title = "#373a3c",
    .caption = "#55595c",
    .muted = "#6b737b",
    .hint = "#6b737a",
    .chosen = "#2e8411",
    .rule = "#ced4da",
    .accent = "#2780e3",
    .on_accent = "#ffffff",
    .input = "#ffffff",
    .input_text = "#373a3c",
    .input_disabled = "#e9ecef",
    .input_disabled_text = "#6b737b",
    .indicator = "#ffffff",
    .indicator_border = "#adb5bd",
    .mark = "#2780e3",
    .scroll_track = "#f1f3f5",
    .scroll_handle = "#ced4da",
    .scroll_handle_hover = "#adb5bd",
    .menu = "#ffffff",
    .menu_text = "#373a3c",
    .menu_border = "#dee2e6",
    .disabled_fill = "#e9ecef",
    .disabled_text = "#6b737b",
    .panel = "#ffffff",
    .panel_text = "#373a3c",
    .panel_border = "#dee2e6",
    .input_border = "#ced4da",
    .link = "#1f6bc0",
    .trough = "#e9ecef",
    .header = "#373a3c",
    .header_text = "#ffffff",
    .button_points = 9,
    .button_radius = 2,
    .styles = {{
        {"#2780e3", "#ffffff", "#2780e3", "#1f6bc0", "#ffffff", "#1f6bc0", "#1a5aa3"},
        {"#ffffff", "#373a3c", "#373a3c", "#373a3c", "#ffffff", "#373a3c", "#212325"},
        {"#9954bb", "#ffffff", "#9954bb", "#8040a5", "#ffffff", "#8040a5", "#733a94"},
        {"#ff0039", "#ffffff", "#ff0039", "#d9002f", "#ffffff", "#d9002f", "#bf002a"},
        {"#339414", "#ffffff", "#339414", "#2d8212", "#ffffff", "#2d8212", "#266e0f"},
        {"#d95508", "#ffffff", "#d95508", "#c04b07", "#ffffff", "#c04b07", "#a84206"},
    }},
    .plain = WEB_PLAIN,
    .plain_danger = WEB_PLAIN,
    .plain_success = WEB_PLAIN,
};

// The dark look; every plain button takes the one dark base style.
constexpr ButtonColours DARK_PLAIN = {"#38404a", "#ffffff", "#5e6a7a", "#46505c",
                                      "#ffffff", "#7a8699", "#2d323b"};
// Button text is white at rest and under the pointer in each row, so a changed fill has to stay
// dark enough to read. The hover border is #7a8699 throughout, DARK_PLAIN included, and is lighter
// than the fills, whereas the light and web rows reuse the hover fill as the border. The mark of a
// checked box takes the green of the chosen text, not the accent as in the other two looks. Button
// text is 10 points here against 9 elsewhere.
constexpr ThemeLook DARK = {
    .window = "#222222",
    .card = "#303030",
    .card_border = "#444444",
    .card_radius = 8,
    .text = "#ffffff",
    .title = "#ffffff",
    .caption = "#dee2e6",
    .muted = "#adb5bd",
    .hint = "#a3aab0",
    .chosen = "#00bc8c",
    .rule = "#555555",
    .accent = "#375a7f",
    .on_accent = "#ffffff",
    .input = "#2f2f2f",
    .input_text = "#ffffff",
    .input_disabled = "#404040",
    .input_disabled_text = "#a0a0a0",
    .indicator = "#2f2f2f",
    .indicator_border = "#adb5bd",
    .mark = "#00bc8c",
    .scroll_track = "#2b2b2b",
    .scroll_handle = "#555555",
    .scroll_handle_hover = "#6c6c6c",
    .menu = "#303030",
    .menu_text = "#ffffff",
    .menu_border = "#444444",
    .disabled_fill = "#3a3f45",
    .disabled_text = "#a9b0b8",
    .panel = "#2b2b2b",
    .panel_text = "#e9ecef",
    .panel_border = "#444444",
    .input_border = "#555555",
    .link = "#6cb4ee",
    .trough = "#444444",
    .header = "#1b1b1b",
    .header_text = "#ffffff",
    .button_points = 10,
    .button_radius = 6,
    .styles = {{
        {"#375a7f", "#ffffff", "#375a7f", "#2f4d6c", "#ffffff", "#7a8699", "#2b4764"},
        {"#444444", "#ffffff", "#5e6a7a", "#4f4f4f", "#ffffff", "#7a8699", "#333333"},
        {"#3498db", "#ffffff", "#3498db", "#2980b9", "#ffffff", "#7a8699", "#2573a7"},
        {"#e74c3c", "#ffffff", "#e74c3c", "#c0392b", "#ffffff", "#7a8699", "#a93226"},
        {"#00a077", "#ffffff", "#00a077", "#008d6a", "#ffffff", "#7a8699", "#007a5c"},
        {"#c87f0a", "#ffffff", "#c87f0a", "#b36f08", "#ffffff", "#7a8699", "#9c6007"},
    }},
    .plain = DARK_PLAIN,
    .plain_danger = DARK_PLAIN,
    .plain_success = DARK_PLAIN,
};

}  // namespace

// Returns a reference to one of the constant tables, so the result stays valid for the whole run
// and may be kept without copying. It depends on nothing but its argument: the theme in force is
// not consulted, and the caller has to pass it.
const ThemeLook& look_of(Theme theme) {
  // There is no default case, which lets a compiler warn when a new Theme value has no case of its
  // own.
  switch (theme) {
    case Theme::web:
      return WEB;
    case Theme::dark:
      return DARK;
    // Light leaves the switch and shares the final return, which also serves as the fallback for a
    // value outside the enumeration.
    case Theme::light:
      break;
  }
  return LIGHT;
}

}  // namespace vidorel::app
