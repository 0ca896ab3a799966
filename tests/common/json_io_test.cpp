#include "json_io.h"

#include <gtest/gtest.h>

namespace vidorel::common {
namespace {

const char* const SAMPLE = R"({"title": "فیلم", "emoji": "🎬", "n": 7.5, "list": [1, "a\"b\n"], "empty": {}, "none": []})";

TEST(JsonIo, LayoutsMatchTheStoredFiles) {
  const Json value = *parse_json(SAMPLE);
  struct Case {
    const char* name;
    JsonLayout layout;
    std::string expected;
  } cases[] = {
      {"indented", INDENTED_LAYOUT,
       "{\n  \"title\": \"فیلم\",\n  \"emoji\": \"🎬\",\n  \"n\": 7.5,\n  \"list\": [\n    1,\n    \"a\\\"b\\n\"\n  ],\n"
       "  \"empty\": {},\n  \"none\": []\n}"},
      {"compact", COMPACT_LAYOUT,
       "{\"title\": \"فیلم\",\"emoji\": \"🎬\",\"n\": 7.5,\"list\": [1,\"a\\\"b\\n\"],\"empty\": {},\"none\": []}"},
      {"spaced ascii", SPACED_ASCII_LAYOUT,
       "{\"title\": \"\\u0641\\u06cc\\u0644\\u0645\", \"emoji\": \"\\ud83c\\udfac\", \"n\": 7.5, "
       "\"list\": [1, \"a\\\"b\\n\"], \"empty\": {}, \"none\": []}"},
  };
  for (const auto& c : cases) EXPECT_EQ(dump_json(value, c.layout), c.expected) << c.name;
}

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
  EXPECT_EQ(quote_json_string(std::string("a\x01\x7f", 3), false), "\"a\\u0001\x7f\"");
  EXPECT_EQ(quote_json_string(std::string("a\x01\x7f", 3), true), "\"a\\u0001\\u007f\"");
}

}  // namespace
}  // namespace vidorel::common
