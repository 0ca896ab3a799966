#include "json_io.h"

#include <cstdio>

namespace vidorel::common {
namespace {

// Decodes one UTF-8 sequence at text[i]; advances i. Invalid bytes come back as
// U+FFFD so that the writer never emits malformed output.
char32_t next_code_point(std::string_view text, size_t& i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(i);
  int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xe ? 2 : (lead >> 3) == 0x1e ? 3 : -1;
  if (extra < 0 || i + extra >= text.size() + (extra == 0 ? 1 : 0)) {
    ++i;
    return 0xfffd;
  }
  char32_t cp = extra == 0 ? lead : lead & (0x3f >> extra);
  for (int k = 1; k <= extra; ++k) {
    if (i + k >= text.size() || (byte(i + k) & 0xc0) != 0x80) {
      ++i;
      return 0xfffd;
    }
    cp = (cp << 6) | (byte(i + k) & 0x3f);
  }
  i += extra + 1;
  return cp;
}

void append_escape(std::string& out, unsigned value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "\\u%04x", value);
  out += buffer;
}

void write_value(std::string& out, const Json& value, const JsonLayout& layout, int depth) {
  const bool indented = layout.indent >= 0;
  auto newline = [&](int level) {
    out += '\n';
    out.append(static_cast<size_t>(level * layout.indent), ' ');
  };
  switch (value.type()) {
    case Json::value_t::object: {
      if (value.empty()) {
        out += "{}";
        return;
      }
      out += '{';
      bool first = true;
      for (auto it = value.begin(); it != value.end(); ++it) {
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
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      ++i;
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
          if (c < 0x20 || (ensure_ascii && c == 0x7f))
            append_escape(out, c);
          else
            out += static_cast<char>(c);
      }
      continue;
    }
    size_t start = i;
    char32_t cp = next_code_point(text, i);
    if (!ensure_ascii) {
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

std::optional<Json> parse_json(std::string_view text, std::string* error) {
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const Json::exception& e) {
    if (error) *error = e.what();
    return std::nullopt;
  }
}

}  // namespace vidorel::common
