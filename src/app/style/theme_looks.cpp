/*
 * Holds the three built-in looks as compile-time tables and hands out the one that matches a
 * Theme. Each table fills every member of ThemeLook, so code that draws a widget can read a colour
 * or size without asking which look is in force. Designated initialisers must follow the order in
 * which ThemeLook declares its members, so a member added there belongs at the same place in all
 * three tables. The rows of styles carry no names: they are matched to BUTTON_STYLES by position
 * alone.
 */
#include "style/theme_looks.h"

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
    .muted = "#7f8c8d",
    .hint = "#95a5a6",
    .chosen = "#27ae60",
    .rule = "#bdc3c7",
    .accent = "#6c47d9",
    .on_accent = "#ffffff",
    .input = "#f8f9fa",
    .input_text = "#2c3e50",
    .input_disabled = "#eef0f2",
    .input_disabled_text = "#95a5a6",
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
    .disabled_text = "#8a959f",
    .button_points = 9,
    .button_radius = 8,
    .styles = {{
        {"#6c47d9", "#ffffff", "#6c47d9", "#5a3bc7", "#ffffff", "#5a3bc7", "#4c31a8"},
        {"#e8ecf1", "#2c3e50", "#c8d0da", "#d5dce4", "#2c3e50", "#b7c1cd", "#c3ccd6"},
        {"#3498db", "#ffffff", "#3498db", "#2980b9", "#ffffff", "#2980b9", "#21709f"},
        {"#e74c3c", "#ffffff", "#e74c3c", "#c0392b", "#ffffff", "#c0392b", "#a93226"},
        {"#27ae60", "#ffffff", "#27ae60", "#219a52", "#ffffff", "#219a52", "#1c8646"},
        {"#f39c12", "#ffffff", "#f39c12", "#e67e22", "#ffffff", "#e67e22", "#d35400"},
    }},
    .plain = {"#f3f6fa", "#2c3e50", "#dee2e6", "#6c47d9", "#2c3e50", "#6c47d9", "#5a3bc7"},
    .plain_danger = {"#fbeeea", "#e74c3c", "#f3c9c2", "#e74c3c", "#ffffff", "#e74c3c", "#c0392b"},
    .plain_success = {"#eafaf1", "#27ae60", "#bfe9d0", "#27ae60", "#ffffff", "#27ae60", "#219a52"},
};

// The web look: white window, near-white cards, blue accent, square-ish corners.
constexpr ButtonColours WEB_PLAIN = {"#f8f9fa", "#373a3c", "#ced4da", "#e9ecef",
                                     "#373a3c", "#adb5bd", "#dee2e6"};
// Each row of styles reads fill, text, border, hover, hover_text, hover_border, pressed. The
// second row is "secondary", the only one here that inverts: white with dark text at rest, then a
// dark fill with white text under the pointer. The other five keep white text and only darken
// their fill. The three plain entries are copies of WEB_PLAIN, so the words on a plain button's
// label change nothing in this look.
constexpr ThemeLook WEB = {
    .window = "#ffffff",
    .card = "#f8f9fa",
    .card_border = "#e5e8eb",
    .card_radius = 4,
    .text = "#373a3c",
    .title = "#373a3c",
    .caption = "#55595c",
    .muted = "#868e96",
    .hint = "#a0a6ab",
    .chosen = "#3fb618",
    .rule = "#ced4da",
    .accent = "#2780e3",
    .on_accent = "#ffffff",
    .input = "#ffffff",
    .input_text = "#373a3c",
    .input_disabled = "#e9ecef",
    .input_disabled_text = "#868e96",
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
    .disabled_text = "#a0a6ab",
    .button_points = 9,
    .button_radius = 2,
    .styles = {{
        {"#2780e3", "#ffffff", "#2780e3", "#1f6bc0", "#ffffff", "#1f6bc0", "#1a5aa3"},
        {"#ffffff", "#373a3c", "#373a3c", "#373a3c", "#ffffff", "#373a3c", "#212325"},
        {"#9954bb", "#ffffff", "#9954bb", "#8040a5", "#ffffff", "#8040a5", "#733a94"},
        {"#ff0039", "#ffffff", "#ff0039", "#d9002f", "#ffffff", "#d9002f", "#bf002a"},
        {"#3fb618", "#ffffff", "#3fb618", "#339414", "#ffffff", "#339414", "#2d8212"},
        {"#ff7518", "#ffffff", "#ff7518", "#f0600a", "#ffffff", "#f0600a", "#d95508"},
    }},
    .plain = WEB_PLAIN,
    .plain_danger = WEB_PLAIN,
    .plain_success = WEB_PLAIN,
};

// The dark look; every plain button takes the one dark base style.
constexpr ButtonColours DARK_PLAIN = {"#38404a", "#ffffff", "#5e6a7a", "#46505c",
                                      "#ffffff", "#7a8699", "#2d323b"};
// All six styles and DARK_PLAIN share the hover border #7a8699, lighter than the dark
// surroundings, where the other looks mostly use the hover fill itself. The mark of a checked box
// takes the green of chosen here, while in the light and web looks it equals the accent. A member
// left out of this table would still compile and become a null string or a zero size.
constexpr ThemeLook DARK = {
    .window = "#222222",
    .card = "#303030",
    .card_border = "#444444",
    .card_radius = 8,
    .text = "#ffffff",
    .title = "#ffffff",
    .caption = "#dee2e6",
    .muted = "#adb5bd",
    .hint = "#8d949a",
    .chosen = "#00bc8c",
    .rule = "#555555",
    .accent = "#375a7f",
    .on_accent = "#ffffff",
    .input = "#2f2f2f",
    .input_text = "#ffffff",
    .input_disabled = "#3a3a3a",
    .input_disabled_text = "#888888",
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
    .disabled_text = "#7b838c",
    .button_points = 11,
    .button_radius = 6,
    .styles = {{
        {"#375a7f", "#ffffff", "#375a7f", "#2f4d6c", "#ffffff", "#7a8699", "#2b4764"},
        {"#444444", "#ffffff", "#5e6a7a", "#4f4f4f", "#ffffff", "#7a8699", "#333333"},
        {"#3498db", "#ffffff", "#3498db", "#2980b9", "#ffffff", "#7a8699", "#2573a7"},
        {"#e74c3c", "#ffffff", "#e74c3c", "#c0392b", "#ffffff", "#7a8699", "#a93226"},
        {"#00bc8c", "#ffffff", "#00bc8c", "#00a077", "#ffffff", "#7a8699", "#008d6a"},
        {"#f39c12", "#ffffff", "#f39c12", "#e08e0b", "#ffffff", "#7a8699", "#c87f0a"},
    }},
    .plain = DARK_PLAIN,
    .plain_danger = DARK_PLAIN,
    .plain_success = DARK_PLAIN,
};

}  // namespace

// The result refers to a constant that lives as long as the program, so callers may keep the
// reference, and the strings in it are literals that nobody frees.
const ThemeLook& look_of(Theme theme) {
  switch (theme) {
    case Theme::web:
      return WEB;
    case Theme::dark:
      return DARK;
    // Light leaves the switch instead of returning, so it shares the last return with a value
    // outside the enumerators. With no default label, compilers can warn when a new Theme has no
    // case here.
    case Theme::light:
      break;
  }
  // Reached for the light look and as the fallback, so a valid table comes back for whatever value
  // is passed.
  return LIGHT;
}

}  // namespace vidorel::app
