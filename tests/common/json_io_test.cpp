/*
 * Checks the JSON reader and writer against each other and against exact expected bytes. One
 * sample goes through the layouts, strings with control characters or broken UTF-8 go through the
 * quoting function, and text nested too deeply goes to the parser. Where a case parses its own
 * output again, it shows that whatever bytes come in, the result is still JSON.
 */
#include "common/json_io.h"

#include <gtest/gtest.h>

namespace vidorel::common {
namespace {

// Holds what the layouts treat differently or could get wrong: text outside ASCII, a code point
// above U+FFFF, escapes, a fraction, and an empty object and array, which stay {} and [] even when
// indented.
const char* const SAMPLE =
    R"({"title": "فیلم", "emoji": "🎬", "n": 7.5, "list": [1, "a\"b\n"], "empty": {}, "none": []})";

TEST(JsonIo, LayoutsMatchTheStoredFiles) {
  const Json value = *parse_json(SAMPLE);
  struct Case {
    const char* name;
    JsonLayout layout;
    std::string expected;
  } cases[] = {
      {"indented", INDENTED_LAYOUT,
       "{\n  \"title\": \"فیلم\",\n  \"emoji\": \"🎬\",\n  \"n\": 7.5,\n  \"list\": [\n    1,\n    "
       "\"a\\\"b\\n\"\n  ],\n"
       "  \"empty\": {},\n  \"none\": []\n}"},
      {"compact", COMPACT_LAYOUT,
       "{\"title\": \"فیلم\",\"emoji\": \"🎬\",\"n\": 7.5,\"list\": [1,\"a\\\"b\\n\"],\"empty\": {},\"none\": "
       "[]}"},
      {"spaced ascii", SPACED_ASCII_LAYOUT,
       "{\"title\": \"\\u0641\\u06cc\\u0644\\u0645\", \"emoji\": \"\\ud83c\\udfac\", \"n\": 7.5, "
       "\"list\": [1, \"a\\\"b\\n\"], \"empty\": {}, \"none\": []}"},
  };
  // Whole strings are compared, so a changed blank or member order fails. In the ASCII layout
  // U+1F3AC becomes a surrogate pair: less 0x10000 it is 0xF3AC, whose upper ten bits give d83c
  // and lower ten dfac.
  for (const auto& c : cases) EXPECT_EQ(dump_json(value, c.layout), c.expected) << c.name;
}

// The members are deliberately out of alphabetical order, at both levels, so a parser that sorts
// its keys would not give the same text back.
TEST(JsonIo, KeepsMemberOrderAndRoundTrips) {
  const std::string text = "{\"z\": 1, \"a\": {\"y\": true, \"b\": null}}";
  auto value = parse_json(text);
  ASSERT_TRUE(value);
  EXPECT_EQ(dump_json(*value, {-1, ", ", ": ", false}), text);
}

TEST(JsonIo, MalformedInputGivesNothingWithAReason) {
  std::string error;
  EXPECT_FALSE(parse_json("{\"a\": ", &error));
  EXPECT_FALSE(error.empty());
}

TEST(JsonIo, ControlCharactersAreEscapedInEveryLayout) {
  // DEL is a legal raw character in a JSON string, so it is escaped only when ASCII output is
  // asked for; U+0001 has to be escaped in both.
  EXPECT_EQ(quote_json_string(std::string("a\x01\x7f", 3), false), "\"a\\u0001\x7f\"");
  EXPECT_EQ(quote_json_string(std::string("a\x01\x7f", 3), true), "\"a\\u0001\\u007f\"");
}

TEST(JsonIo, MalformedUtf8BecomesReplacementCharacters) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string as_utf8;
    std::string as_ascii;
  };
  const std::string fffd = "\xEF\xBF\xBD";
  // Each byte that can't be part of a valid sequence gives one U+FFFD, so the three bytes ED A0 80
  // give three. The first input is split into two literals because the "b" would otherwise be read
  // as a further digit of the hex escape.
  const Case cases[] = {
      {"overlong slash",
       "a\xC0\xAF"
       "b",
       "\"a" + fffd + fffd + "b\"", "\"a\\ufffd\\ufffdb\""},
      {"three-byte overlong", "\xE0\x80\xAF", "\"" + fffd + fffd + fffd + "\"", "\"\\ufffd\\ufffd\\ufffd\""},
      {"lone surrogate", "\xED\xA0\x80", "\"" + fffd + fffd + fffd + "\"", "\"\\ufffd\\ufffd\\ufffd\""},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "\"" + fffd + fffd + fffd + fffd + "\"",
       "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},
      {"cut short", "\xD9", "\"" + fffd + "\"", "\"\\ufffd\""},
      {"stray continuation", "x\x80", "\"x" + fffd + "\"", "\"x\\ufffd\""},
      {"real U+FFFD", fffd, "\"" + fffd + "\"", "\"\\ufffd\""},
      {"valid emoji", "\xF0\x9F\x8E\xAC", "\"\xF0\x9F\x8E\xAC\"", "\"\\ud83c\\udfac\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(quote_json_string(c.bytes, false), c.as_utf8) << c.name;
    EXPECT_EQ(quote_json_string(c.bytes, true), c.as_ascii) << c.name;
    // What the writer gives is always readable JSON again.
    const auto back = parse_json(quote_json_string(c.bytes, true));
    ASSERT_TRUE(back) << c.name;
    // Both forms must mean the same string: the ASCII form, read back, equals the UTF-8 form read
    // back.
    EXPECT_EQ(*back, parse_json(c.as_utf8).value()) << c.name;
  }
}

// A hostile answer nested a hundred thousand deep would overflow the stack
// of the first recursive copy; it is refused as a bad answer instead.
TEST(ParseJson, NestingDeeperThanTheLimitIsRefused) {
  // Gives depth opening characters followed by depth closing ones; depth 2 with square brackets
  // gives "[[]]".
  const auto nested = [](int depth, char open, char close) {
    return std::string(static_cast<std::size_t>(depth), open) +
           std::string(static_cast<std::size_t>(depth), close);
  };
  const struct {
    const char* name;
    std::string text;
    bool parsed;
  } cases[] = {
      {"at the limit", nested(JSON_MAX_DEPTH, '[', ']'), true},
      {"one past", nested(JSON_MAX_DEPTH + 1, '[', ']'), false},
      {"objects", "{\"a\":" + nested(100000, '[', ']') + "}", false},
      {"brackets inside a string", "[\"" + nested(1000, '[', '{') + "\\\"[\"]", true},
  };
  // Brackets inside a string don't count as nesting. In the last case an escaped quote is followed
  // by one more bracket, so a depth check that took that quote for the end of the string would go
  // wrong.
  for (const auto& c : cases) {
    std::string error;
    const auto json = parse_json(c.text, &error);
    EXPECT_EQ(json.has_value(), c.parsed) << c.name << ": " << error;
    if (!c.parsed) {
      // The reason has to state the limit as a number, so this text must change along with
      // JSON_MAX_DEPTH.
      EXPECT_NE(error.find("256"), std::string::npos) << c.name;
    }
    // Copying walks the whole tree, so the deepest accepted value must get through it without
    // using up the stack.
    if (json) Json copy = *json;
  }
}

}  // namespace
}  // namespace vidorel::common
