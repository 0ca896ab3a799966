#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace vidorel {
using Json = nlohmann::ordered_json;
}

namespace vidorel::common {

// Byte layouts of the files the program writes; each mirrors a common JSON
// writer's output exactly, so files written by earlier releases compare equal.
struct JsonLayout {
  int indent = -1;                  // < 0: one line
  std::string_view item_separator;  // between members on one line (ignored when indented)
  std::string_view key_separator = ": ";
  bool ensure_ascii = false;  // non-ASCII as \uXXXX (surrogate pairs beyond the BMP)
};

// Indented by 2, ": " after keys, non-ASCII as itself (settings, history).
inline constexpr JsonLayout INDENTED_LAYOUT{2, ",", ": ", false};
// One line, "," between members, ": " after keys (response cache).
inline constexpr JsonLayout COMPACT_LAYOUT{-1, ",", ": ", false};
// One line, ", " between members, ": " after keys, escaped (encrypted store).
inline constexpr JsonLayout SPACED_ASCII_LAYOUT{-1, ", ", ": ", true};

std::string dump_json(const Json& value, const JsonLayout& layout);

// Deeper nesting is refused before parsing: recursive steps over a document
// (copies, comparisons, dumps) must not run out of stack on a hostile answer.
inline constexpr int JSON_MAX_DEPTH = 256;

// Parses keeping member order; nothing on malformed input or nesting deeper
// than JSON_MAX_DEPTH (error gets the reason).
std::optional<Json> parse_json(std::string_view text, std::string* error = nullptr);

// A JSON string literal (with quotes) of text, escaped as the layout says.
std::string quote_json_string(std::string_view text, bool ensure_ascii);

}  // namespace vidorel::common
