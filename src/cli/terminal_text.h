#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace vidorel::cli {

enum class Lines { one, many };

// The text with everything a terminal would obey instead of print replaced
// by U+FFFD: C0 controls (but "\n" when many lines are allowed), DEL, C1
// controls, the bidi controls (ALM, LRM, RLM, embeddings, overrides and
// isolates) and malformed UTF-8 bytes (a lone 0x9B is a CSI to some
// terminals). Links come from users and web pages; "\x1b[2J" in one must
// not clear the screen.
std::string terminal_safe(std::string_view text, Lines lines);

// A text the core composed for a screen: the isolates that set its paths and
// links apart there are dropped (a terminal keeps its own order), then the
// rest is made safe as above.
std::string terminal_message(std::string_view text, Lines lines);

// The cells a terminal gives one code point: 0 for combining marks and the
// joiners (a Persian word's ZWNJ takes no room), 2 for wide East Asian
// characters and emoji, 1 for the rest.
int display_columns(char32_t c);
int display_columns(std::string_view text);

// The longest start of a one-line text that fits the columns, cut between
// code points and never between a letter and its marks; a text that had to
// be cut ends in "…" within the columns.
std::string fit_columns(std::string_view text, int columns);

// A duration as a clock shows it: "0:35", "12:04", "1:02:03"; ASCII digits
// whatever the locale.
std::string clock_text(std::chrono::seconds duration);

// Whether standard error is a terminal, and its width in columns (80 when
// the system does not say).
bool stderr_is_terminal();
int stderr_columns();

}  // namespace vidorel::cli
