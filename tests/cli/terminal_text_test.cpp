/*
 * Feeds a table of strings through terminal_safe and compares the whole result, so a control
 * character that silently disappears fails just as one that gets through does. Each row carries
 * its line mode, because a newline stays only under Lines::many.
 */
#include "cli/terminal_text.h"

#include <gtest/gtest.h>

namespace vidorel::cli {
namespace {

constexpr const char* R = "\xEF\xBF\xBD";  // U+FFFD

TEST(TerminalTextTest, ControlsBecomeTheReplacementCharacter) {
  const struct {
    const char* name;
    // A std::string, because the NUL row passes its length of 9 by hand: a plain literal would end
    // at the NUL and lose the e.
    std::string text;
    Lines lines;
    std::string shown;
  } cases[] = {
      {"plain Persian with ZWNJ", "می\u200cخواهم tt0111161", Lines::one, "می\u200cخواهم tt0111161"},
      {"colour escape", "\x1b[31mred\x1b[0m", Lines::one, std::string(R) + "[31mred" + R + "[0m"},
      {"title sequence and bell", "\x1b]0;x\x07", Lines::one, std::string(R) + "]0;x" + R},
      {"carriage return, tab, backspace, NUL", std::string("a\rb\tc\bd\0e", 9), Lines::one,
       std::string("a") + R + "b" + R + "c" + R + "d" + R + "e"},
      {"DEL", "a\x7f", Lines::one, std::string("a") + R},
      {"C1 CSI as a character",
       "a\xc2\x9b"
       "2J",
       Lines::one, std::string("a") + R + "2J"},
      {"C1 CSI as a lone byte",
       "a\x9b"
       "2J",
       Lines::one, std::string("a") + R + "2J"},
      {"next line U+0085",
       "a\xc2\x85"
       "b",
       Lines::one, std::string("a") + R + "b"},
      {"right-to-left override", "\u202Etxt.exe", Lines::one, std::string(R) + "txt.exe"},
      {"isolates and marks", "\u2066a\u2069\u200Fb\u200E\u061C", Lines::one,
       std::string(R) + "a" + R + R + "b" + R + R},
      {"newline in one line", "a\nb", Lines::one, std::string("a") + R + "b"},
      {"newline in many lines", "a\nb", Lines::many, "a\nb"},
      {"a real U+FFFD stays", R, Lines::one, R},
      {"cut-off UTF-8", "ok\xd9", Lines::one, std::string("ok") + R},
  };
  // One character gives one mark however many bytes it has: C2 9B and a lone 9B both turn into a
  // single R.
  for (const auto& c : cases) EXPECT_EQ(terminal_safe(c.text, c.lines), c.shown) << c.name;
}

}  // namespace
}  // namespace vidorel::cli
