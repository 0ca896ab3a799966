#pragma once

#include <array>

#include "app/style/theme.h"

namespace vidorel::app {

// One button look: its colours at rest, under the pointer and pressed.
struct ButtonColours {
  const char* fill;
  const char* text;
  const char* border;
  const char* hover;
  const char* hover_text;
  const char* hover_border;
  const char* pressed;
};

// The six button styles, in this order.
inline constexpr std::array<const char*, 6> BUTTON_STYLES = {"primary", "secondary", "info",
                                                             "danger",  "success",   "warning"};

// Every colour and size a look gives the program's widgets.
struct ThemeLook {
  const char* window;
  const char* card;
  const char* card_border;
  int card_radius;
  const char* text;
  const char* title;
  const char* caption;
  const char* muted;
  const char* hint;
  const char* chosen;
  const char* rule;
  const char* accent;
  const char* on_accent;
  const char* input;
  const char* input_text;
  const char* input_disabled;
  const char* input_disabled_text;
  const char* indicator;
  const char* indicator_border;
  const char* mark;  // a checked box or radio button
  const char* scroll_track;
  const char* scroll_handle;
  const char* scroll_handle_hover;
  const char* menu;
  const char* menu_text;
  const char* menu_border;
  const char* disabled_fill;
  const char* disabled_text;
  // Surfaces that hold text of their own: the log, the advertisement, the
  // history list, the share text; their borders and the inputs' borders.
  const char* panel;
  const char* panel_text;
  const char* panel_border;
  const char* input_border;
  const char* link;    // addresses on a card or a panel
  const char* trough;  // the progress bar's empty track
  const char* header;  // the history window's title band
  const char* header_text;
  int button_points;
  int button_radius;
  std::array<ButtonColours, 6> styles;  // in the order of BUTTON_STYLES
  ButtonColours plain;                  // buttons without a style
  ButtonColours plain_danger;           // plain buttons whose label names a destructive act
  ButtonColours plain_success;          // plain buttons whose label names a download, make or save
};

const ThemeLook& look_of(Theme theme);

}  // namespace vidorel::app
