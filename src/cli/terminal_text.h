#pragma once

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

}  // namespace vidorel::cli
