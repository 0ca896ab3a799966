/*
 * Checks the text helpers at the byte and code point level, and the small cache that remembers
 * computed values. The cases sit at the borders: ASCII blanks against Unicode white space, the
 * last valid code point against the first invalid one, direction marks against their neighbours.
 * Decoder and encoder are also run one after the other, to show that any input ends as valid
 * UTF-8.
 */
#include "common/text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/lru_cache.h"

namespace vidorel::common {
namespace {

// Only the ends are trimmed, and only of ASCII blanks; the no-break space stays here, while
// strip_white_space removes it.
TEST(TextTest, TrimRemovesAsciiBlanksOnly) {
  const std::pair<std::string, std::string> cases[] = {
      {"  value \t\r\n", "value"},
      {"\f\vinner  blanks stay\v", "inner  blanks stay"},
      {" \t ", ""},
      {"", ""},
      {"\u00a0kept\u00a0", "\u00a0kept\u00a0"},
      {"BFEBFBFF000906EA  \r", "BFEBFBFF000906EA"},  // a line of Windows' command output
      {"\n  a b\tc \n", "a b\tc"},
      {"x", "x"},
  };
  for (const auto& [text, trimmed] : cases) EXPECT_EQ(trim(text), trimmed) << text;
}

// Only A to Z change. The É keeps its case because its bytes lie outside ASCII.
TEST(TextTest, AsciiLowerLeavesOtherBytes) {
  EXPECT_EQ(ascii_lower("Content-Type: ÉCOLE فیلم"), "content-type: École فیلم");
  EXPECT_EQ(ascii_lower(""), "");
}

TEST(TextTest, StripAndBlankUseUnicodeWhiteSpace) {
  struct Case {
    std::string text;
    std::string stripped;
  };
  const Case cases[] = {
      {"", ""},
      {" ", ""},
      {"\u00a0", ""},  // no-break space
      {"\u2003", ""},  // em space
      {"\u3000\u2028\u0085", ""},
      {"\u00a0 عنوان \u2003", "عنوان"},
      {"\u200c", "\u200c"},  // a ZWNJ is no blank
      {"\t tt1 \n", "tt1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(strip_white_space(c.text), c.stripped) << c.text;
    // The two functions must agree: a text is blank exactly when stripping leaves nothing, which
    // includes the empty text.
    EXPECT_EQ(is_blank(c.text), c.stripped.empty()) << c.text;
  }
}

TEST(TextTest, DecoderReplacesEachBadByte) {
  struct Case {
    std::string bytes;
    std::u32string code_points;
    bool valid;
  };
  // A real U+FFFD in the input is valid, so validity can't be told by looking for that character
  // in the decoded text. After the lone lead byte D9 the "x" is kept, as only the bad byte is
  // replaced.
  const Case cases[] = {
      {"a\u0641\u20ac\U0001F3AC", U"a\u0641\u20ac\U0001F3AC", true},
      {"\xef\xbf\xbd", U"\ufffd", true},
      {"\xc0\xaf", U"\ufffd\ufffd", false},                      // overlong "/"
      {"\xe0\x80\xaf", U"\ufffd\ufffd\ufffd", false},            // overlong "/"
      {"\xed\xa0\x80", U"\ufffd\ufffd\ufffd", false},            // lone surrogate
      {"\xf4\x90\x80\x80", U"\ufffd\ufffd\ufffd\ufffd", false},  // past U+10FFFF
      {"\xd9", U"\ufffd", false},                                // cut short at the end
      {"\xd9x", U"\ufffdx", false},
      {"\x80", U"\ufffd", false},
      {"\xff", U"\ufffd", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_to_u32(c.bytes), c.code_points) << c.bytes;
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.bytes;
    // Decoding puts U+FFFD in place of bad bytes, so encoding the result gives valid UTF-8 even
    // for broken input.
    EXPECT_TRUE(is_valid_utf8(u32_to_utf8(utf8_to_u32(c.bytes)))) << c.bytes;
  }
}

TEST(TextTest, EncoderWritesReplacementForNonCharacters) {
  // Surrogates and values past U+10FFFF have no UTF-8 form. D800 and DFFF are the two ends of the
  // surrogate range, and 110000 is the first value past the limit.
  const std::pair<char32_t, std::string> cases[] = {
      {U'a', "a"},        {0x641, "\u0641"},  {0x20AC, "\u20ac"},   {0x1F3AC, "\U0001F3AC"},
      {0xD800, "\ufffd"}, {0xDFFF, "\ufffd"}, {0x110000, "\ufffd"},
  };
  for (const auto& [c, bytes] : cases) {
    std::string out;
    append_utf8(out, c);
    EXPECT_EQ(out, bytes) << static_cast<unsigned>(c);
  }
}

// 0x6F0 is the Persian zero, so ten places further lies just past its nine and gives -1. The case
// with value 0 shows why the test for a digit is >= 0 and not > 0.
TEST(TextTest, DecimalDigitsOfEveryScript) {
  const std::pair<char32_t, int> cases[] = {
      {U'7', 7}, {0x6F5, 5}, {0x663, 3}, {0x96D, 7}, {0xFF19, 9}, {0x1D7CE, 0}, {U'a', -1}, {0x6F0 + 10, -1},
  };
  for (const auto& [c, value] : cases) {
    EXPECT_EQ(unicode_decimal_digit_value(c), value) << static_cast<unsigned>(c);
    EXPECT_EQ(is_unicode_decimal_digit(c), value >= 0) << static_cast<unsigned>(c);
  }
}

TEST(LruCacheTest, KeepsTheMostRecentlyUsed) {
  LruCache<int> memo(2);
  // Counts how often the function really runs, which tells a remembered value from one computed
  // again.
  int computed = 0;
  auto length = [&](std::string_view text) {
    ++computed;
    return static_cast<int>(text.size());
  };
  EXPECT_EQ(memo.get("a", length), 1);
  EXPECT_EQ(memo.get("bb", length), 2);
  EXPECT_EQ(memo.get("a", length), 1);    // remembered, now most recent
  EXPECT_EQ(memo.get("ccc", length), 3);  // drops "bb"
  // Four calls but three computations, as the second "a" came from the cache. That use also made
  // "bb" the oldest entry, so "ccc" pushed it out.
  EXPECT_EQ(computed, 3);
  EXPECT_EQ(memo.get("a", length), 1);
  // "bb" was dropped and is computed again, the fourth run; the cache still holds two entries.
  EXPECT_EQ(memo.get("bb", length), 2);
  EXPECT_EQ(computed, 4);
  EXPECT_EQ(memo.size(), 2u);
}

TEST(LruCacheTest, PutReplacesAndFindRefreshes) {
  LruCache<std::string> memo(2);
  memo.put("a", "first");
  memo.put("b", "second");
  // Putting an existing key replaces its value without taking a second place and makes it the
  // newest. Without that refresh, "c" would drop "a" instead of "b".
  memo.put("a", "replaced");  // "a" most recent again
  memo.put("c", "third");     // drops "b"
  EXPECT_EQ(memo.find("a"), std::optional<std::string>("replaced"));
  EXPECT_EQ(memo.find("b"), std::nullopt);
  EXPECT_EQ(memo.find("c"), std::optional<std::string>("third"));
  memo.clear();
  EXPECT_EQ(memo.size(), 0u);
  EXPECT_EQ(memo.find("a"), std::nullopt);
}

TEST(TextTest, IsolatesWrapAndStripExactlyTheirMarks) {
  const std::string path = "/home/user/Downloads";
  const std::string isolated = ltr_isolated(path);
  EXPECT_EQ(isolated, "\u2066/home/user/Downloads\u2069");
  // Empty text stays empty rather than becoming a pair of marks around nothing.
  EXPECT_EQ(ltr_isolated(""), "");
  EXPECT_EQ(strip_isolates("مسیر: " + isolated + " ✅"), "مسیر: /home/user/Downloads ✅");
  // Neighbours in the same UTF-8 lead block stay: U+2065 and U+206A are not marks.
  EXPECT_EQ(strip_isolates("a\u2065b\u2067c\u2068d\u206a"), "a\u2065bcd\u206a");
  // The marks are E2 81 A6 to E2 81 A9. A text that ends after the first two bytes must be kept as
  // it is, with no read past its end.
  EXPECT_EQ(strip_isolates("\xe2\x81"), "\xe2\x81");
}

}  // namespace
}  // namespace vidorel::common
