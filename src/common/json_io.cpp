#include "common/json_io.h"

#include <algorithm>
#include <cstdio>

#include "common/text.h"

namespace vidorel::common {
namespace {

void append_escape(std::string& out, unsigned value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "\\u%04x", value);
  out += buffer;
}

void write_value(std::string& out, const Json& value, const JsonLayout& layout, int depth) {
  const bool indented = layout.indent >= 0;
  // Call this only when indented; a negative indent would turn into an enormous count of spaces.
  auto newline = [&](int level) {
    out += '\n';
    out.append(static_cast<size_t>(level * layout.indent), ' ');
  };
  switch (value.type()) {
    case Json::value_t::object: {
      // Empty containers stay "{}" or "[]" in indented layouts too, with no line break inside.
      if (value.empty()) {
        out += "{}";
        return;
      }
      out += '{';
      bool first = true;
      for (auto it = value.begin(); it != value.end(); ++it) {
        // When indented, the line break follows the comma, so the layout's separator and any
        // trailing space in it are left out.
        if (!first) out += indented ? std::string_view(",") : layout.item_separator;
        first = false;
        if (indented) newline(depth + 1);
        out += quote_json_string(it.key(), layout.ensure_ascii);
        out += layout.key_separator;
        write_value(out, it.value(), layout, depth + 1);
      }
      if (indented) newline(depth);
      out += '}';
      return;
    }
    case Json::value_t::array: {
      if (value.empty()) {
        out += "[]";
        return;
      }
      out += '[';
      bool first = true;
      for (const auto& element : value) {
        if (!first) out += indented ? std::string_view(",") : layout.item_separator;
        first = false;
        if (indented) newline(depth + 1);
        write_value(out, element, layout, depth + 1);
      }
      if (indented) newline(depth);
      out += ']';
      return;
    }
    case Json::value_t::string:
      out += quote_json_string(value.get_ref<const std::string&>(), layout.ensure_ascii);
      return;
    default:
      out += value.dump();
      return;
  }
}

}  // namespace

std::string quote_json_string(std::string_view text, bool ensure_ascii) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  // The index moves inside the loop: by one for ASCII, otherwise by as many bytes as
  // next_code_point consumes.
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      ++i;
      switch (c) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\f':
          out += "\\f";
          break;
        default:
          // Other control characters must be escaped in JSON; DEL is legal as it is and is escaped
          // only for ASCII output.
          if (c < 0x20 || (ensure_ascii && c == 0x7f))
            append_escape(out, c);
          else
            out += static_cast<char>(c);
      }
      continue;
    }
    // Malformed bytes (overlongs and surrogates too) decode as U+FFFD, one
    // per byte, so the output is always valid JSON text.
    size_t start = i;
    char32_t cp = next_code_point(text, i);
    if (!ensure_ascii) {
      // One consumed byte marks malformed input. A genuine U+FFFD takes three bytes and is copied
      // like other characters.
      if (cp == 0xfffd && i - start == 1)
        out += "\xEF\xBF\xBD";
      else
        out.append(text.substr(start, i - start));
    } else if (cp >= 0x10000) {
      cp -= 0x10000;
      append_escape(out, 0xd800 + (cp >> 10));
      append_escape(out, 0xdc00 + (cp & 0x3ff));
    } else {
      append_escape(out, cp);
    }
  }
  out += '"';
  return out;
}

std::string dump_json(const Json& value, const JsonLayout& layout) {
  std::string out;
  write_value(out, value, layout, 0);
  return out;
}

namespace {

// The deepest nesting of arrays and objects, counted outside strings; it
// stops counting past limit.
int nesting_depth(std::string_view text, int limit) {
  int depth = 0, deepest = 0;
  bool in_string = false, escaped = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
      if (deepest > limit) return deepest;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

}  // namespace

std::optional<Json> parse_json(std::string_view text, std::string* error) {
  if (nesting_depth(text, JSON_MAX_DEPTH) > JSON_MAX_DEPTH) {
    if (error) *error = "nested deeper than " + std::to_string(JSON_MAX_DEPTH) + " levels";
    return std::nullopt;
  }
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const Json::exception& e) {
    if (error) *error = e.what();
    return std::nullopt;
  }
}

}  // namespace vidorel::common
