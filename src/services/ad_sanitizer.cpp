#include "services/ad_sanitizer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/text.h"

namespace vidorel::services {
namespace {

// Names here must be lower case, because parse_tag lowers the tag name before the lookup. Adding a
// name lets the bare tag through; its attributes are still lost, since only the link branch writes
// one.
constexpr std::array<std::string_view, 7> KEPT_TAGS{"p", "b", "strong", "i", "em", "br", "a"};
// Elements whose content is not text to show.
constexpr std::array<std::string_view, 12> DROPPED_WITH_CONTENT{"script", "style",    "iframe",   "object",
                                                                "embed",  "template", "noscript", "textarea",
                                                                "title",  "svg",      "math",     "head"};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

template <size_t N>
bool contains(const std::array<std::string_view, N>& list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

struct NamedEntity {
  std::string_view name;
  std::uint32_t code_point;
};
// Keys are lower case because decode_entity lowers the name it read, so "&Tab;" and "&NewLine;"
// match too.
constexpr std::array<NamedEntity, 14> NAMED_ENTITIES{{{"amp", '&'},
                                                      {"lt", '<'},
                                                      {"gt", '>'},
                                                      {"quot", '"'},
                                                      {"apos", '\''},
                                                      {"nbsp", 0xA0},
                                                      {"colon", ':'},
                                                      {"tab", '\t'},
                                                      {"newline", '\n'},
                                                      {"sol", '/'},
                                                      {"period", '.'},
                                                      {"lpar", '('},
                                                      {"rpar", ')'},
                                                      {"zwnj", 0x200C}}};

// Decodes the entity at text[pos] == '&'; returns the characters used, 0 when
// it is not an entity we know (the '&' then stands for itself).
size_t decode_entity(std::string_view text, size_t pos, std::string& out) {
  // A lone '&' at the very end has nothing after it to decode.
  if (pos + 1 >= text.size()) return 0;
  size_t i = pos + 1;
  if (text[i] == '#') {
    ++i;
    const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
    if (hex) ++i;
    const size_t digits_start = i;
    std::uint64_t value = 0;
    while (i < text.size() && (hex ? std::isxdigit(static_cast<unsigned char>(text[i]))
                                   : std::isdigit(static_cast<unsigned char>(text[i])))) {
      const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
      value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10);
      // Pinning the value just past the last code point keeps a long run of digits from
      // overflowing and wrapping round to a valid character. Every further digit lands above the
      // limit again, so the value stays pinned.
      if (value > 0x10FFFF) value = 0x110000;
      ++i;
    }
    if (i == digits_start) return 0;
    if (i < text.size() && text[i] == ';') ++i;
    // A character reference to NUL stands for U+FFFD, as in HTML.
    common::append_utf8(out, value == 0 ? 0xFFFD : static_cast<char32_t>(value));
    // For "&#x26;" the digits give 2 * 16 + 6 = 38, which is '&', and the result is 6, the
    // semicolon included. The semicolon is optional, so "&#x26" gives 5.
    return i - pos;
  }
  size_t end = i;
  while (end < text.size() && std::isalnum(static_cast<unsigned char>(text[end]))) ++end;
  // The name is the whole run of letters and digits, so "&ampx" is looked up as "ampx" and does
  // not match "amp".
  const std::string name = common::ascii_lower(text.substr(i, end - i));
  for (const auto& entity : NAMED_ENTITIES) {
    if (entity.name == name) {
      if (end < text.size() && text[end] == ';') ++end;
      common::append_utf8(out, entity.code_point);
      return end - pos;
    }
  }
  return 0;
}

std::string decode_entities(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '&') {
      // A result of 0 means nothing was appended to out, so the '&' is copied below like any other
      // character.
      if (size_t used = decode_entity(text, i, out)) {
        i += used;
        continue;
      }
    }
    out += text[i++];
  }
  return out;
}

// Both kinds of quote are encoded as well, so the result fits in text and inside a quoted
// attribute value.
std::string escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

struct Tag {
  std::string name;
  bool closing = false;
  bool self_closing = false;
  std::optional<std::string> href;  // decoded
};

// Parses the tag whose '<' is at pos; end receives the index after its '>'.
std::optional<Tag> parse_tag(std::string_view html, size_t pos, size_t& end) {
  size_t i = pos + 1;
  Tag tag;
  if (i < html.size() && html[i] == '/') {
    tag.closing = true;
    ++i;
  }
  const size_t name_start = i;
  while (i < html.size() &&
         (std::isalnum(static_cast<unsigned char>(html[i])) || html[i] == '-' || html[i] == ':'))
    ++i;
  // A name must start with a letter, so the '<' in "1 < 2" or "<3" is not taken for a tag.
  if (i == name_start || !std::isalpha(static_cast<unsigned char>(html[name_start]))) return std::nullopt;
  tag.name = common::ascii_lower(html.substr(name_start, i - name_start));
  while (i < html.size()) {
    while (i < html.size() && (is_space(html[i]) || html[i] == '/')) {
      if (html[i] == '/') tag.self_closing = true;
      ++i;
    }
    if (i >= html.size()) break;
    if (html[i] == '>') {
      end = i + 1;
      return tag;
    }
    // A slash counts as self-closing only when no attribute follows it, so an earlier one is
    // forgotten here.
    tag.self_closing = false;
    const size_t attr_start = i;
    while (i < html.size() && !is_space(html[i]) && html[i] != '=' && html[i] != '>' && html[i] != '/') ++i;
    const std::string attr = common::ascii_lower(html.substr(attr_start, i - attr_start));
    while (i < html.size() && is_space(html[i])) ++i;
    std::string value;
    bool has_value = false;
    if (i < html.size() && html[i] == '=') {
      has_value = true;
      ++i;
      while (i < html.size() && is_space(html[i])) ++i;
      if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
        const char quote = html[i++];
        const size_t close = html.find(quote, i);
        // Without its closing quote the value has no end, so the whole tag is refused and its '<'
        // becomes text.
        if (close == std::string_view::npos) return std::nullopt;
        value = std::string(html.substr(i, close - i));
        i = close + 1;
      } else {
        const size_t value_start = i;
        while (i < html.size() && !is_space(html[i]) && html[i] != '>') ++i;
        value = std::string(html.substr(value_start, i - value_start));
      }
    }
    if (attr.empty()) {
      ++i;  // a stray character such as a lone '='
      continue;
    }
    // The first href with a value wins and later ones are ignored. It is decoded here so that the
    // link check sees the address itself, not its encoded spelling.
    if (attr == "href" && has_value && !tag.href) tag.href = decode_entities(value);
  }
  return std::nullopt;  // no closing '>': not a tag
}

}  // namespace

bool is_safe_link(std::string_view href) {
  const std::string text = common::ascii_lower(href);
  if (text.rfind("http://", 0) != 0 && text.rfind("https://", 0) != 0) return false;
  const size_t rest = text.find("://") + 3;
  if (rest >= text.size() || text[rest] == '/') return false;
  // Read as unsigned, the bytes of non-ASCII letters are above 0x7F and pass; as signed values
  // they could be negative and be refused as control characters.
  for (unsigned char c : text) {
    if (c <= 0x20 || c == 0x7F) return false;
  }
  return true;
}

std::string sanitize_ad_html(std::string_view html) {
  std::string out;
  std::vector<std::string> open;  // kept elements not yet closed
  std::string dropping;           // the script-like element whose content is skipped
  size_t i = 0;
  // Closes the innermost open element of that name and everything opened inside it. With p, b, i
  // open and the name b, keep is 1, so i and then b are closed and p stays. A name that is not
  // open writes nothing, which is how stray closing tags disappear.
  auto close_up_to = [&](const std::string& name) {
    auto it = std::find(open.rbegin(), open.rend(), name);
    if (it == open.rend()) return;
    const size_t keep = static_cast<size_t>(open.rend() - it) - 1;
    while (open.size() > keep) {
      out += "</" + open.back() + ">";
      open.pop_back();
    }
  };
  while (i < html.size()) {
    const char c = html[i];
    if (c == '<') {
      // Tested before the skipping state, so comments are passed over inside skipped elements too.
      // A comment that never ends takes the rest of the fragment with it.
      if (html.compare(i, 4, "<!--") == 0) {
        const size_t close = html.find("-->", i + 4);
        i = close == std::string_view::npos ? html.size() : close + 3;
        continue;
      }
      if (i + 1 < html.size() && (html[i + 1] == '!' || html[i + 1] == '?')) {
        const size_t close = html.find('>', i);
        i = close == std::string_view::npos ? html.size() : close + 1;
        continue;
      }
      size_t end = 0;
      auto tag = parse_tag(html, i, end);
      if (!tag) {
        // Only the '<' is consumed; what follows it is read again as ordinary text.
        if (dropping.empty()) out += "&lt;";
        ++i;
        continue;
      }
      i = end;
      if (!dropping.empty()) {
        // While skipping, nothing but the closing tag of the same name has any effect.
        if (tag->closing && tag->name == dropping) dropping.clear();
        continue;
      }
      if (contains(DROPPED_WITH_CONTENT, tag->name)) {
        if (!tag->closing && !tag->self_closing) dropping = tag->name;
        continue;
      }
      if (!contains(KEPT_TAGS, tag->name)) continue;
      // A line break has no content and must stay off the stack, or a closing tag would be written
      // for it at the end.
      if (tag->name == "br") {
        if (!tag->closing) out += "<br>";
        continue;
      }
      if (tag->closing) {
        close_up_to(tag->name);
        continue;
      }
      if (tag->name == "a") {
        // A link inside a link is not valid; the first one ends here.
        close_up_to("a");
        // A refused link loses its tag but keeps its text. It is not pushed, so its later closing
        // tag finds no open link and writes nothing.
        if (!tag->href || !is_safe_link(*tag->href)) continue;
        out += "<a href=\"" + escape(*tag->href) + "\">";
      } else {
        // A paragraph cannot hold another, so "<p><b>x<p>y" becomes "<p><b>x</b></p><p>y</p>".
        if (tag->name == "p") close_up_to("p");
        out += "<" + tag->name + ">";
      }
      open.push_back(tag->name);
      continue;
    }
    if (!dropping.empty()) {
      ++i;
      continue;
    }
    if (c == '&') {
      std::string decoded;
      if (size_t used = decode_entity(html, i, decoded)) {
        // Escaping after decoding keeps "&lt;b&gt;" as visible text; writing the decoded
        // characters directly would turn it into a real tag.
        out += escape(decoded);
        i += used;
        continue;
      }
    }
    if (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t' && c != '\r') {
      ++i;
      continue;
    }
    // Going byte by byte does not harm UTF-8, since escape changes only ASCII characters.
    out += escape(std::string_view(&html[i], 1));
    ++i;
  }
  // Elements the input left open are closed here, innermost first.
  while (!open.empty()) {
    out += "</" + open.back() + ">";
    open.pop_back();
  }
  return out;
}

}  // namespace vidorel::services
